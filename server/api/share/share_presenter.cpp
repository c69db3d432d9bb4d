/*
 * Builds the public card of a shared post, creator or community from its current database rows.
 * The entry point picks a builder by target type; the builders share one set of fields, with only
 * the metrics differing, so callers can read title and summary without knowing the type. A builder
 * reports a missing target as JSON null, which the entry point turns into an empty optional.
 */
#include "api/share/share_presenter.h"

#include "api/post/post_presenter.h"
#include "core/server_context.h"
#include "store/account_store.h"
#include "store/database.h"

namespace {

Json postPresentation(ServerContext &context, qint64 postId)
{
    // The status test makes an unpublished post look the same as a missing one.
    const std::optional<SqlRow> post = context.db.row(
        "SELECT author_id, title, content, like_count, comment_count FROM posts WHERE id = ? AND status = 'published'", postId);
    if (!post)
        return nullptr;
    const std::optional<Account> author = context.accounts.byId(post->integer("author_id"));
    // The asset with the lowest position is the picture; a post without assets passes on an empty
    // path.
    const std::optional<SqlRow> first
        = context.db.row("SELECT path FROM post_assets WHERE post_id = ? ORDER BY position LIMIT 1", postId);
    const QString picture = first ? first->text(0) : QString();
    Json data = Json::object();
    const QString title = post->text("title");
    // An untitled post takes its content preview as title, so title and summary are then equal.
    data["title"] = title.isEmpty() ? json::utf8(PostPresenter::preview(post->text("content"))) : json::utf8(title);
    data["summary"] = json::utf8(PostPresenter::preview(post->text("content")));
    data["image_url"] = json::utf8(context.absoluteUrl(picture));
    // A missing author account blanks these two fields but doesn't hide the post.
    data["avatar_url"] = author ? json::utf8(context.absoluteUrl(author->avatarPath)) : std::string();
    data["author_name"] = author ? json::utf8(author->nickname) : std::string();
    data["metrics"] = Json{{"like_count", post->integer("like_count")}, {"comment_count", post->integer("comment_count")}};
    return data;
}

Json creatorPresentation(ServerContext &context, qint64 creatorId)
{
    const std::optional<SqlRow> creator
        = context.db.row("SELECT intro, cover_path, follower_count FROM creators WHERE id = ?", creatorId);
    // A creator shares its id with its account. Both rows are required, because the nickname
    // serves as the title.
    const std::optional<Account> account = context.accounts.byId(creatorId);
    if (!creator || !account)
        return nullptr;
    Json data = Json::object();
    data["title"] = json::utf8(account->nickname);
    data["summary"] = json::utf8(PostPresenter::preview(creator->text("intro")));
    data["image_url"] = json::utf8(context.absoluteUrl(creator->text("cover_path")));
    data["avatar_url"] = json::utf8(context.absoluteUrl(account->avatarPath));
    data["author_name"] = json::utf8(account->nickname);
    // The follower count is read as stored, while posts are counted on each call and only if
    // published.
    data["metrics"] = Json{{"follower_count", creator->integer("follower_count")},
        {"post_count",
            context.db.scalar(0, "SELECT COUNT(*) FROM posts WHERE author_id = ? AND status = 'published'", creatorId)}};
    return data;
}

Json communityPresentation(ServerContext &context, qint64 communityId)
{
    const std::optional<SqlRow> community = context.db.row(
        "SELECT name, description, cover_path, owner_id, member_count, post_count FROM communities WHERE id = ?", communityId);
    if (!community)
        return nullptr;
    const std::optional<Account> owner = context.accounts.byId(community->integer("owner_id"));
    Json data = Json::object();
    data["title"] = json::utf8(community->text("name"));
    data["summary"] = json::utf8(PostPresenter::preview(community->text("description")));
    data["image_url"] = json::utf8(context.absoluteUrl(community->text("cover_path")));
    // As with posts, a community is still shown when its owner's account is missing.
    data["avatar_url"] = owner ? json::utf8(context.absoluteUrl(owner->avatarPath)) : std::string();
    data["author_name"] = owner ? json::utf8(owner->nickname) : std::string();
    data["metrics"] = Json{{"member_count", community->integer("member_count")}, {"post_count", community->integer("post_count")}};
    return data;
}

} // namespace

namespace sharePresenter {

std::optional<Json> presentation(ServerContext &context, const QString &targetType, qint64 targetId)
{
    // Starts as JSON null, so an unknown type or an empty one matches no branch and ends like a
    // missing target.
    Json data;
    if (targetType == QLatin1String("post"))
        data = postPresentation(context, targetId);
    else if (targetType == QLatin1String("creator"))
        data = creatorPresentation(context, targetId);
    else if (targetType == QLatin1String("community"))
        data = communityPresentation(context, targetId);
    if (data.is_null())
        return std::nullopt;
    return data;
}

} // namespace sharePresenter
