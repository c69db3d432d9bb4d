/*
 * Turns a creator's view state into the flat row lists of the posts and community tabs, copying
 * posts and texts into the rows. Both builders put content first, then a load-more row while the
 * list has a further page, or an end line once a non-empty list has none. They keep no state of
 * their own, so a changed view state needs a new call.
 */
#include "viewmodels/creator/creator_detail_rows.h"

#include "viewmodels/creator/creator_detail_view_state.h"

#include <QSet>

namespace {

CreatorDetailRow creatorEmptyRow(const QString &text)
{
    CreatorDetailRow row;
    row.kind = CreatorDetailRow::Kind::empty;
    row.text = text;
    return row;
}

CreatorDetailRow creatorLoadMoreRow(bool loading, bool failed)
{
    CreatorDetailRow row;
    row.kind = CreatorDetailRow::Kind::loadMore;
    // Loading wins over failed, so a retry shows as loading even if the error flag is still set.
    row.loadMore = loading ? CreatorDetailRow::LoadMore::loading
        : failed           ? CreatorDetailRow::LoadMore::failed
                           : CreatorDetailRow::LoadMore::idle;
    return row;
}

} // namespace

namespace CreatorDetailRows {

QList<CreatorDetailRow> posts(const CreatorDetailViewState &state)
{
    QList<CreatorDetailRow> rows;
    QSet<qint64> pinnedIds;
    for (const CreatorPinnedWork &work : state.detail.pinnedWorks) {
        CreatorDetailRow row;
        row.kind = CreatorDetailRow::Kind::pinnedWork;
        row.pinnedWork = work;
        rows.append(row);
        // Remembered so the loop below can leave out a post that already stands among the pinned
        // works.
        pinnedIds.insert(work.postId);
    }
    for (const FeedPost &post : state.posts) {
        if (pinnedIds.contains(post.id))
            continue;
        CreatorDetailRow row;
        row.kind = CreatorDetailRow::Kind::post;
        row.post = post;
        rows.append(row);
    }
    if (rows.isEmpty())
        return { creatorEmptyRow(QStringLiteral("TA 暂时还没有发布内容")) };
    if (state.hasMorePosts)
        rows.append(creatorLoadMoreRow(state.loadingMorePosts, state.postsLoadError));
    // Tests the state's posts, not the rows: a page with pinned works alone gets no end line,
    // while one whose posts are all pinned still does.
    if (!state.posts.isEmpty() && !state.hasMorePosts) {
        CreatorDetailRow end;
        end.kind = CreatorDetailRow::Kind::end;
        rows.append(end);
    }
    return rows;
}

QList<CreatorDetailRow> community(
    const CreatorDetailViewState &state, const std::function<QString(const FeedAuthor &)> &authorName)
{
    const std::optional<qint64> communityId = creatorCommunityId(state.detail);
    if (!communityId)
        return { creatorEmptyRow(QStringLiteral("这个 UP 主暂时没有创建社区")) };
    CreatorDetailRow guide;
    guide.kind = CreatorDetailRow::Kind::communityGuide;
    guide.communityId = *communityId;
    guide.communityName = state.detail.entryCommunity ? state.detail.entryCommunity->name
        : !state.detail.communities.isEmpty()          ? state.detail.communities.first().name
                                                       : QStringLiteral("社区");
    // The counts come from the community list, matched by id. If the entry community is not in
    // that list, both stay unset rather than zero.
    for (const CreatorCommunity &community : state.detail.communities) {
        if (community.id == *communityId) {
            guide.memberCount = community.memberCount;
            guide.communityPostCount = community.postCount;
            break;
        }
    }
    QList<CreatorDetailRow> rows { guide };
    // The guide row is already in the list, so emptiness is judged by the posts, and the empty box
    // stands below the guide.
    if (state.communityPosts.isEmpty())
        rows.append(creatorEmptyRow(QStringLiteral("这个社区暂时还没有动态")));
    for (const FeedPost &post : state.communityPosts) {
        CreatorDetailRow row;
        row.kind = CreatorDetailRow::Kind::communityPost;
        row.post = post;
        // Without a name function, the author's own display name is shown.
        row.text = authorName ? authorName(post.author) : post.author.displayName;
        rows.append(row);
    }
    if (state.hasMoreCommunityPosts)
        rows.append(creatorLoadMoreRow(state.loadingMoreCommunityPosts, state.communityLoadError));
    if (!state.communityPosts.isEmpty() && !state.hasMoreCommunityPosts) {
        CreatorDetailRow end;
        end.kind = CreatorDetailRow::Kind::end;
        rows.append(end);
    }
    return rows;
}

} // namespace CreatorDetailRows
