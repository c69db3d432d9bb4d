/*
 * Answers a user's public profile and the pages of that user's posts. The profile joins the
 * account record, the viewer's relationship to the user and a first page of posts; the
 * relationship state decides both the label and whether a chat may start. Both routes select posts
 * by author and give the same not-found answer for an unknown user.
 */
#include "api/creator/user_profile_resource.h"

#include "api/creator/creator_presenter.h"
#include "api/post/post_listing.h"
#include "api/post/post_presenter.h"
#include "chat/chat_ids.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

namespace {

// The platform's generic not-found answer: the profile page keeps its waiting text for it.
ApiError unknownUser()
{
    return ApiError::notFound(QStringLiteral("资源不存在"));
}

} // namespace

UserProfileResource::UserProfileResource(ServerContext &context, CreatorPresenter &creators, PostPresenter &posts)
    : m_context(context)
    , m_creators(creators)
    , m_posts(posts)
{
}

// No access option is given here, unlike on the creator routes, so the router's default access
// applies.
void UserProfileResource::registerRoutes()
{
    m_context.router.add("GET", v1(QStringLiteral("/users/:user_id/profile")),
        [this](ApiRequest &request) { return profile(request); });
    m_context.router.add("GET", v1(QStringLiteral("/users/:user_id/posts")),
        [this](ApiRequest &request) { return posts(request); });
}

ApiReply UserProfileResource::profile(ApiRequest &request)
{
    const qint64 userId = request.idParam(QStringLiteral("user_id"));
    const std::optional<Account> account = m_context.accounts.byId(userId);
    if (!account)
        throw unknownUser();
    const qint64 viewerId = request.userId();
    QString state = QStringLiteral("none");
    // Viewing oneself is settled before the relationship lookup. That lookup is a callback that
    // may be unset, in which case the state stays "none".
    if (viewerId == userId)
        state = QStringLiteral("self");
    else if (m_context.relationshipOf)
        state = m_context.relationshipOf(viewerId, userId);
    Database &db = m_context.db;
    const bool creator = db.scalar(0, "SELECT COUNT(*) FROM creators WHERE id = ?", userId) > 0;

    Json data = Json::object();
    data["id"] = userId;
    data["nickname"] = json::utf8(account->nickname);
    data["bio"] = json::utf8(account->bio);
    data["public_user_code"] = json::utf8(account->coboId);
    data["avatar_url"] = json::utf8(m_context.absoluteUrl(account->avatarPath));
    // A creator shares the user's id, so the id itself is the link; null tells the client that
    // there is no creator page.
    data["creator_id"] = creator ? Json(userId) : Json(nullptr);
    data["tags"] = m_creators.categories(account->extra.value("interests", Json::array()));
    data["post_count"] = db.scalar(0, "SELECT COUNT(*) FROM posts WHERE author_id = ? AND status = 'published'", userId);
    data["public_group_count"] = 0;
    Json relationship = Json::object();
    relationship["state"] = json::utf8(state);
    // Only these two states have a label; "self", "none" and any other state get an empty one.
    relationship["source_label"] = state == QLatin1String("friend")
        ? "好友"
        : (state == QLatin1String("shared_group") ? "共同群聊" : "");
    data["relationship"] = std::move(relationship);
    Json directChat = Json::object();
    // Follows from the state alone: "friend" and "shared_group" allow a chat, so one's own profile
    // and strangers do not.
    directChat["can_start"] = state == QLatin1String("friend") || state == QLatin1String("shared_group");
    Json target = Json::object();
    target["im_user_id"] = json::utf8(chatIds::imUserId(userId));
    directChat["target"] = std::move(target);
    data["direct_chat"] = std::move(directChat);
    // The empty cursor asks for the first page of 20. The posts route uses the same author filter,
    // so paging can go on there.
    Json recent = m_posts.page(postListing::newest(db, "p.author_id = ?", QString(), 20, userId), viewerId);
    // The nested page brings its own copy of this key; it is removed because the profile states it
    // once at the top level.
    recent.erase("comment_presentation");
    data["recent_posts"] = std::move(recent);
    data["comment_presentation"] = "v2";
    return ApiReply::ok(data);
}

// The account check separates an unknown user from one who has not posted, who gets an empty page.
ApiReply UserProfileResource::posts(ApiRequest &request)
{
    const qint64 userId = request.idParam(QStringLiteral("user_id"));
    if (!m_context.accounts.exists(userId))
        throw unknownUser();
    const IdPage page = postListing::newest(m_context.db, "p.author_id = ?", request.cursor(), request.limit(20, 50), userId);
    return ApiReply::ok(m_posts.page(page, request.userId()));
}
