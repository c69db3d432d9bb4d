/*
 * Drives a post's detail screen: it merges the provider's post, a locally changed copy and the
 * comments controller's state into one snapshot, and runs the post's actions. Provider,
 * coordinator, follow and comment changes end in recompute(), which rebuilds the derived fields
 * and publishes them. Likes, bookmarks and follows write the own copy and raise a change counter,
 * so that a refresh still waiting for its answer discards it. These actions, deletion and group
 * choosing run under keys tied to the session generation, and a session change drops the local
 * copy and resets the comments.
 */
#include "viewmodels/post/post_detail_page_state.h"

#include "api/bookmark/bookmark_group_repository.h"
#include "api/bookmark/bookmark_group_repository_providers.h"
#include "api/client/api_exception.h"
#include "api/feed/feed_repository.h"
#include "api/feed/feed_repository_providers.h"
#include "api/home/home_repository.h"
#include "api/home/home_repository_providers.h"
#include "api/post/content_owner_providers.h"
#include "api/post/content_owner_repository.h"
#include "async/fire_and_forget.h"
#include "async/ignoring_failure.h"
#include "constants/routes/app_routes.h"
#include "managers/qn_user_providers.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "services/share/share_service_providers.h"
#include "stores/bookmark/bookmark_group_controller.h"
#include "stores/bookmark/bookmark_group_controller_providers.h"
#include "stores/bookmark/bookmark_group_selection.h"
#include "stores/creator/creator_follow_change.h"
#include "stores/creator/creator_follow_coordinator.h"
#include "stores/creator/creator_follow_providers.h"
#include "stores/post/post_interaction_change.h"
#include "stores/post/post_interaction_coordinator.h"
#include "stores/post/post_interaction_providers.h"
#include "utils/text.h"
#include "viewmodels/bookmark/bookmark_move_sheet_view_model.h"
#include "viewmodels/common/screen_action_runner.h"
#include "viewmodels/community/content_disposition_view_model.h"
#include "viewmodels/post/post_comments_controller.h"
#include "viewmodels/post/post_detail_prompts.h"
#include "viewmodels/post/post_detail_providers.h"

#include <QPointer>
#include <QTimer>

namespace {

constexpr QStringView kPostActionFailedText = u"操作失败，请稍后重试";
// Shown both when the group controller reports a load error and when a read throws. The bookmark
// itself is left as it is in both cases.
constexpr QStringView kBookmarkGroupsUnreadableText = u"收藏已保留，分组暂时无法读取，请稍后再试";

// Rethrows the stored exception to look at its type, since an exception_ptr cannot be inspected
// directly. An ApiException with status 404 gives true; status 500, another exception type or a
// null pointer gives false, so recompute() shows a plain failure.
bool postLoadNotFound(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        return failure.statusCode() == 404;
    } catch (...) {
        return false;
    }
}

} // namespace

// The identity callback given to the base class captures the container and not this, because the
// base is built before m_container is. The comments controller must exist before the subscriptions
// below, as recompute() reads its state.
PostDetailPageState::PostDetailPageState(
    ProviderContainer &container, PostDetailArgs args, PostDetailPrompts &prompts, QObject *parent)
    : ScreenStateHolder(PostDetailSnapshot {},
        [providers = &container] { return providers->read(sessionIdentityProvider); },
        ActionGuard::kDefaultInterval, {}, parent)
    , m_container(container)
    , m_args(args)
    , m_prompts(prompts)
{
    PostCommentsController::Host host;
    host.feed = [this] { return m_container.read(feedRepositoryProvider); };
    host.owners = [this] { return m_container.read(contentOwnerRepositoryProvider); };
    host.identity = [this] { return identity(); };
    host.viewerId = [this] { return viewerId(); };
    // The post and its comments share one counter. A change on either side while refresh() is
    // waiting makes the counts differ, and the older answer is then dropped.
    host.localChangeCount = [this] { return m_localChangeCount; };
    host.raiseLocalChange = [this] { ++m_localChangeCount; };
    host.commentCreated = [this] { onCommentCreated(); };
    host.commentDeleted = [this] {
        m_container.invalidate(postCommentsProvider(m_args.postId));
        m_container.invalidate(postDetailProvider(m_args.postId));
    };
    host.prompts = &m_prompts;
    // Owned by this object through the Qt parent. The host's callbacks capture this, so the
    // controller must not be used after the page state is gone.
    m_comments = new PostCommentsController(m_args.postId, m_args.commentId, std::move(host), this);
    connect(m_comments, &StateHolderBase::stateChanged, this, &PostDetailPageState::recompute);

    m_container.listen(this, postInteractionCoordinatorProvider, [this](const PostInteractionState &) { recompute(); });
    m_container.listen(this, sessionIdentityProvider,
        [this](const std::optional<SessionIdentity> &previous, const SessionIdentity &next) {
            // A notification without a previous identity is the first value and not a change;
            // treating it as one would reset the page for nothing.
            if (previous && *previous != next)
                onSessionChanged();
        });
    CreatorFollowChange::subscribe(*m_container.read(entityChangeBusProvider), this,
        [this](const CreatorFollowEvent &event) { applyFollowChange(event.creatorId, event.isFollowing, event.session); });
    // The full page keeps the membership capabilities loaded: they decide whether bookmark groups are offered.
    if (!m_args.commentsOnly)
        listenBookmarkGroupSelection(this, m_container, [this] { recompute(); });
    listenToPost();
    // The comments load on their own, beside the post, and the constructor does not wait for them.
    fireAndForget(m_comments->loadComments());
}

PostDetailPageState::~PostDetailPageState() = default;

void PostDetailPageState::listenToPost()
{
    m_container.listen(
        this, postDetailProvider(m_args.postId), [this](const AsyncValue<FeedPost> &value) { onPostValue(value); },
        true);
}

// Keeps two values: the latest one and the last finished one, which may be an error. While a
// reload runs, recompute() goes on showing the finished one, so the screen does not fall back to
// loading.
void PostDetailPageState::onPostValue(const AsyncValue<FeedPost> &value)
{
    m_providerValue = value;
    if (!value.isLoading()) {
        m_settled = value;
        // The first finished value after a session change, success or failure, ends the forced
        // loading state.
        m_sessionReload = false;
    }
    // A value that still carries an error does not count as a view.
    if (!value.isLoading() && value.hasValue() && !value.hasError())
        recordViewOnce();
    recompute();
}

// Counts one view for the full page and none for the comments sheet.
void PostDetailPageState::recordViewOnce()
{
    if (m_viewRecorded || m_args.commentsOnly)
        return;
    // Set before the request starts, so a second value arriving meanwhile does not send another.
    // It stays set if the request fails, so the view is not tried again.
    m_viewRecorded = true;
    auto recording = m_container.read(feedRepositoryProvider)->recordPostView(m_args.postId);
    fireAndForget(ignoringFailure(std::move(recording)));
}

SessionIdentity PostDetailPageState::identity() const
{
    return m_container.read(sessionIdentityProvider);
}

// The user's id is text and is parsed to compare it with the numeric author id. Without a current
// user the result is empty, and recompute() then offers neither ownership nor reporting.
std::optional<qint64> PostDetailPageState::viewerId() const
{
    const std::optional<QNUser> user = m_container.read(qnCurrentUserProvider);
    if (!user)
        return std::nullopt;
    return Text::parseDecimalInt(user->id);
}

// The own copy wins over whatever the provider holds, so a change made here is not hidden by an
// older cached read. Without one, the last finished value stands in while the provider reloads,
// and an error yields no post.
std::optional<FeedPost> PostDetailPageState::basePost() const
{
    if (m_ownCopy)
        return m_ownCopy;
    const AsyncValue<FeedPost> &shown = m_providerValue.isLoading() ? m_settled : m_providerValue;
    if (shown.hasError() || !shown.hasValue())
        return std::nullopt;
    return shown.value();
}

FeedPost PostDetailPageState::resolved(const FeedPost &post) const
{
    return m_container.read(postInteractionCoordinatorProvider).resolve(post);
}

// Starts from the current snapshot so that the busy flags survive, then derives the status, post,
// permissions and pending state again. It is cheap to call after any change to its inputs and must
// be called when one of them changes without a notification.
void PostDetailPageState::recompute()
{
    PostDetailSnapshot next = state();
    // Loading is shown while the provider loads and either the session changed or nothing has
    // finished yet. With a post already settled, a reload gives false here and the old post stays
    // visible; a settled error likewise stays visible during a retry.
    const bool loading = m_providerValue.isLoading() && (m_sessionReload || (!m_settled.hasValue() && !m_settled.hasError()));
    const AsyncValue<FeedPost> &shown = m_providerValue.isLoading() ? m_settled : m_providerValue;
    next.notFound = false;
    next.post.reset();
    if (loading) {
        next.status = PostDetailSnapshot::Status::loading;
    } else if (shown.hasError()) {
        next.status = PostDetailSnapshot::Status::failed;
        // Lets the screen tell a missing post from a failed request.
        next.notFound = postLoadNotFound(shown.error());
    } else {
        next.status = PostDetailSnapshot::Status::loaded;
        if (std::optional<FeedPost> base = basePost()) {
            FeedPost post = resolved(*base);
            // Laid over last, so the count kept by the comments controller beats the one in the
            // post. With 12 in the post and an override of 13, the screen shows 13.
            if (const std::optional<qint64> &count = m_comments->state().commentCountOverride)
                post.commentCount = *count;
            if (m_pendingFollow && post.creatorId && *post.creatorId == m_pendingFollow->creatorId)
                post.isFollowing = m_pendingFollow->isFollowing;
            next.post = std::move(post);
        }
    }
    // Neither a post nor an error is there yet, so the loaded status set above would promise a
    // post that does not exist.
    if (!next.post && !loading && !shown.hasError())
        next.status = PostDetailSnapshot::Status::loading;
    const std::optional<qint64> viewer = viewerId();
    // Both permissions need a post and a known viewer. Without a viewer both are false, so
    // canReport is not simply the opposite of ownPost.
    next.ownPost = next.post && viewer && next.post->author.id == *viewer;
    next.canReport = next.post && viewer && next.post->author.id != *viewer;
    // Pending while a like or bookmark runs here, or while the coordinator has a like of this post
    // under way that was started elsewhere.
    next.likePending = next.postActionBusy
        || (next.post && m_container.read(postInteractionCoordinatorProvider).pendingLikes.contains(next.post->id));
    setState(std::move(next));
}

// Publishes the flag first and then recomputes, because likePending is derived from postActionBusy
// and recompute() reads the flags from the published state.
void PostDetailPageState::setFlag(bool PostDetailSnapshot::*flag, bool value)
{
    PostDetailSnapshot next = state();
    next.*flag = value;
    setState(std::move(next));
    recompute();
}

// Needs no further step: the subscription made in listenToPost() brings the new value to
// onPostValue().
void PostDetailPageState::retry()
{
    m_container.invalidate(postDetailProvider(m_args.postId));
}

// Reads the post afresh and then the comments. A failed read keeps what is shown, gives a toast
// and leaves the comments alone.
QCoro::Task<void> PostDetailPageState::refresh()
{
    const QPointer<PostDetailPageState> self(this);
    // Taken before the request as the mark to compare with. If a like finishes meanwhile, the
    // counter goes from 4 to 5, say, and the answer may predate that like.
    const quint64 localChanges = m_localChangeCount;
    const SessionIdentity session = identity();
    std::optional<FeedPost> answer;
    try {
        m_container.invalidate(postDetailProvider(m_args.postId));
        auto reading = m_container.future(postDetailProvider(m_args.postId));
        answer = co_await std::move(reading);
    } catch (...) {
        if (self)
            m_prompts.toast(QStringLiteral("刷新失败，请稍后重试"), PostDetailToastType::error);
        co_return;
    }
    // The page may have been destroyed during the wait, so self is tested before any member is
    // read. A stale answer also skips the comment reload.
    if (!self || m_localChangeCount != localChanges || identity() != session)
        co_return;
    // The own copy has to be replaced here: basePost() prefers it, so an older copy would
    // otherwise keep hiding the fresh post.
    m_ownCopy = resolved(*answer);
    recompute();
    shareInteractions(*m_ownCopy);
    auto reloading = m_comments->loadComments(true);
    co_await std::move(reloading);
}

// Generation 3 turns "post" into "post:3". An action left over from an earlier session therefore
// does not hold the key an action of the new session needs.
QString PostDetailPageState::sessionKey(const char *name) const
{
    return QLatin1String(name) + QLatin1Char(':') + QString::number(identity().generation);
}

ScreenStateHolder<PostDetailSnapshot>::FailureHandler PostDetailPageState::errorToast()
{
    return [this](const ScreenActionFailure &failure) { m_prompts.toast(failure.message, PostDetailToastType::error); };
}

void PostDetailPageState::showActionError(const QString &message)
{
    m_prompts.toast(message, PostDetailToastType::error);
}

// Likes through the coordinator, then rebuilds the own copy from its result and shares it. The
// bookmark uses the same flag and key, so neither starts while the other runs.
QCoro::Task<void> PostDetailPageState::toggleLike()
{
    if (state().postActionBusy || !state().post)
        co_return;
    const FeedPost post = *state().post;
    const QPointer<PostDetailPageState> self(this);
    auto running = runKeyedAction(sessionKey("post"),
        [this, post](ScreenAction &action) -> QCoro::Task<void> {
            setFlag(&PostDetailSnapshot::postActionBusy, true);
            co_await action.wait(m_container.read(postInteractionCoordinatorProvider.notifier())->toggleLike(post));
            // Must follow the wait, since resolved() reads the coordinator's state. It builds on
            // the own copy where there is one, which keeps changes made since the tap, and
            // otherwise on the post shown at the tap.
            m_ownCopy = resolved(m_ownCopy.value_or(post));
            ++m_localChangeCount;
            shareInteractions(*m_ownCopy);
        },
        errorToast(), kPostActionFailedText.toString());
    // Not ended (refused, or abandoned with the session) leaves the flag to the session change.
    if (co_await std::move(running) && self)
        setFlag(&PostDetailSnapshot::postActionBusy, false);
}

// Sets or removes the bookmark, then deals with the groups as a second step, if group selection is
// enabled. A failure in that step does not undo the bookmark.
QCoro::Task<void> PostDetailPageState::toggleBookmark()
{
    if (state().postActionBusy || !state().post)
        co_return;
    const FeedPost post = *state().post;
    const QPointer<PostDetailPageState> self(this);
    // Carries the result out of the action, as the coroutine that fills it is not the one that
    // reads it. It stays empty if the action fails before the change is applied.
    auto changed = std::make_shared<std::optional<FeedPost>>();
    auto running = runKeyedAction(sessionKey("post"),
        [this, post, changed](ScreenAction &action) -> QCoro::Task<void> {
            setFlag(&PostDetailSnapshot::postActionBusy, true);
            const FeedPost updated
                = co_await action.wait(m_container.read(feedRepositoryProvider)->setPostBookmarked(post, !post.isBookmarked));
            // The coordinator has to learn the server's answer before resolved() is called in the
            // next step, or the copy would be built from its earlier state.
            m_container.read(postInteractionCoordinatorProvider.notifier())->bookmarked(post, updated.isBookmarked);
            *changed = resolved(m_ownCopy.value_or(post));
            ++m_localChangeCount;
            m_ownCopy = *changed;
            shareInteractions(**changed);
        },
        errorToast(), kPostActionFailedText.toString());
    if (!co_await std::move(running) || !self)
        co_return;
    // Cleared before the groups are offered, because runBookmarkGroups() refuses to start while
    // this flag is set.
    setFlag(&PostDetailSnapshot::postActionBusy, false);
    if (!*changed || !bookmarkGroupSelectionEnabled(m_container))
        co_return;
    // A removed bookmark has no group to choose, so the group list is just reloaded.
    if (!(*changed)->isBookmarked) {
        auto reloading = m_container.read(bookmarkGroupControllerProvider.notifier())->reload();
        co_await std::move(reloading);
        co_return;
    }
    auto offering = runBookmarkGroups(**changed, true);
    co_await std::move(offering);
}

QCoro::Task<void> PostDetailPageState::openBookmarkGroups(bool newBookmark)
{
    if (!state().post)
        co_return;
    auto offering = runBookmarkGroups(*state().post, newBookmark);
    co_await std::move(offering);
}

// Asked again after each read in runBookmarkGroups() and before its failure toast, because the
// session, the bookmark, the route or the group permission may have changed during the wait. A
// false result ends the flow silently.
bool PostDetailPageState::bookmarkGroupsStillValid(const FeedPost &post, const SessionIdentity &session) const
{
    return identity() == session && !state().postActionBusy && resolved(m_ownCopy.value_or(post)).isBookmarked
        && m_prompts.isCurrentRoute() && bookmarkGroupSelectionEnabled(m_container);
}

// Reloads the groups, reads the bookmark's current group and then opens the choice sheet or shows
// a toast. The post is taken by value because the coroutine outlives the caller's expression.
QCoro::Task<void> PostDetailPageState::runBookmarkGroups(FeedPost post, bool newBookmark)
{
    if (state().openingBookmarkGroups || state().postActionBusy || !post.isBookmarked || !m_prompts.isCurrentRoute()
        || !bookmarkGroupSelectionEnabled(m_container))
        co_return;
    const QPointer<PostDetailPageState> self(this);
    const SessionIdentity session = identity();
    auto running = runKeyedAction(
        sessionKey("bookmark-groups"),
        [this, post, newBookmark, session](ScreenAction &action) -> QCoro::Task<void> {
            setFlag(&PostDetailSnapshot::openingBookmarkGroups, true);
            const std::shared_ptr<BookmarkGroupController> controller
                = m_container.read(bookmarkGroupControllerProvider.notifier());
            co_await action.wait(controller->reload());
            if (!bookmarkGroupsStillValid(post, session))
                co_return;
            if (controller->state().loadError) {
                m_prompts.toast(kBookmarkGroupsUnreadableText.toString(), PostDetailToastType::fromWords);
                co_return;
            }
            const QString postId = QString::number(post.id);
            const BookmarkRelation relation
                = co_await action.wait(m_container.read(bookmarkGroupRepositoryProvider)->readBookmark(postId));
            // The relation must still be a bookmark and belong to the requested post; an answer
            // that does not match is dropped without a message.
            if (!bookmarkGroupsStillValid(post, session) || !relation.bookmarked || relation.postId != postId)
                co_return;
            const std::optional<BookmarkGroupsSnapshot> &groups = controller->state().snapshot;
            // The toast is reserved for a group list that was read and is empty, with the bookmark
            // in no group. An empty list with a groupId set still opens the sheet, and so does a
            // missing snapshot.
            if (!groups || !groups->groups.isEmpty() || relation.groupId) {
                // Its group choice gated by the membership benefits.
                BookmarkMoveSheetArgs args;
                args.relation = relation;
                args.capabilityGated = true;
                args.newBookmark = newBookmark;
                auto sheet = std::make_shared<BookmarkMoveSheetViewModel>(m_container, std::move(args));
                auto choosing = m_prompts.chooseBookmarkGroup(std::move(sheet));
                co_await action.wait(std::move(choosing));
            } else {
                m_prompts.toast(newBookmark ? QStringLiteral("已加入全部收藏") : QStringLiteral("已加入全部收藏，暂无自定义分组"),
                    PostDetailToastType::success);
            }
        },
        [this, post, session](const ScreenActionFailure &) {
            if (bookmarkGroupsStillValid(post, session))
                m_prompts.toast(kBookmarkGroupsUnreadableText.toString(), PostDetailToastType::fromWords);
        });
    (void)co_await std::move(running);
    // Cleared on every outcome, since onSessionChanged() does not reset this flag and a leftover
    // one would block the groups from opening again.
    if (self)
        setFlag(&PostDetailSnapshot::openingBookmarkGroups, false);
}

// Sends the opposite of the follow state shown at the tap. A post without a creatorId has nobody
// to follow and is ignored.
QCoro::Task<void> PostDetailPageState::toggleFollow()
{
    if (!state().post || !state().post->creatorId || state().followBusy)
        co_return;
    const FeedPost post = *state().post;
    const qint64 creatorId = *post.creatorId;
    const QPointer<PostDetailPageState> self(this);
    auto running = runKeyedAction(sessionKey("follow"),
        [this, post, creatorId](ScreenAction &action) -> QCoro::Task<void> {
            setFlag(&PostDetailSnapshot::followBusy, true);
            const HomeFollowState result
                = co_await action.wait(m_container.read(homeRepositoryProvider)->setCreatorFollow(creatorId, !post.isFollowing));
            ++m_localChangeCount;
            FeedPost updated = m_ownCopy.value_or(post);
            // The server's answer is stored, not the requested value, so the button follows what
            // was really recorded.
            updated.isFollowing = result.isFollowing;
            m_ownCopy = updated;
            // While the projection is pending the follower count is withheld, and the new follow
            // state is published without a number.
            const std::optional<qint64> followers
                = result.projectionPending ? std::nullopt : std::optional<qint64>(result.followerCount);
            m_container.read(creatorFollowCoordinatorProvider.notifier())
                ->publish(creatorId, *action.identity(), followers, result.isFollowing);
        },
        errorToast(), QStringLiteral("关注操作失败，请稍后重试"));
    if (co_await std::move(running) && self)
        setFlag(&PostDetailSnapshot::followBusy, false);
}

void PostDetailPageState::applyFollowChange(qint64 creatorId, bool isFollowing, const SessionIdentity &session)
{
    // An event of another session describes another viewer's follow state and must not reach this
    // post.
    if (session != identity())
        return;
    if (!m_ownCopy) {
        m_pendingFollow = PendingFollow {creatorId, isFollowing};
    } else if (m_ownCopy->creatorId && *m_ownCopy->creatorId == creatorId) {
        m_ownCopy->isFollowing = isFollowing;
    }
    recompute();
}

// Builds the menu from the current snapshot, in display order. Without a post it is empty; with
// one it has at least the author entry.
QList<PostDetailActionItem> PostDetailPageState::actionItems() const
{
    QList<PostDetailActionItem> items;
    const PostDetailSnapshot &shown = state();
    if (!shown.post)
        return items;
    if (m_container.read(shareCapabilitiesProvider).any())
        items.append({PostDetailAction::share, QStringLiteral("分享帖子"), false});
    if (shown.canReport)
        items.append({PostDetailAction::report, QStringLiteral("举报内容"), false});
    // Hidden while the groups are already being opened, when runBookmarkGroups() would refuse the
    // request anyway.
    if (shown.post->isBookmarked && !shown.openingBookmarkGroups && bookmarkGroupSelectionEnabled(m_container))
        items.append({PostDetailAction::bookmarkGroup, QStringLiteral("收藏分组"), false});
    if (shown.ownPost)
        items.append({PostDetailAction::deletePost, QStringLiteral("删除"), true});
    items.append({PostDetailAction::aboutAuthor, QStringLiteral("关于作者"), false});
    return items;
}

QCoro::Task<void> PostDetailPageState::runAction(PostDetailAction action)
{
    switch (action) {
    case PostDetailAction::share: {
        auto sharing = m_prompts.share(m_args.postId);
        co_await std::move(sharing);
        break;
    }
    case PostDetailAction::report: {
        auto reporting = reportPost();
        co_await std::move(reporting);
        break;
    }
    case PostDetailAction::bookmarkGroup: {
        auto offering = openBookmarkGroups();
        co_await std::move(offering);
        break;
    }
    case PostDetailAction::deletePost: {
        auto deleting = deletePost();
        co_await std::move(deleting);
        break;
    }
    case PostDetailAction::aboutAuthor:
        openAuthor();
        break;
    }
}

// Asks for confirmation, deletes on the server, announces the removal and closes the page. The
// post id is copied at the start, so a later state change cannot redirect the deletion.
QCoro::Task<void> PostDetailPageState::deletePost()
{
    if (state().deletingPost || !state().post)
        co_return;
    const qint64 postId = state().post->id;
    const QPointer<PostDetailPageState> self(this);
    auto running = runKeyedAction(sessionKey("delete"),
        [this, postId](ScreenAction &action) -> QCoro::Task<void> {
            // Raised before the confirmation, so a second request is refused while the dialog is
            // still open.
            setFlag(&PostDetailSnapshot::deletingPost, true);
            const bool confirmed = co_await action.wait(m_prompts.confirmDelete(
                QStringLiteral("删除这条帖子？"), QStringLiteral("删除后将不再对外展示，且无法自行恢复。")));
            if (!confirmed)
                co_return;
            co_await action.wait(
                m_container.read(contentOwnerRepositoryProvider)->deleteContent(OwnedContentType::post, postId));
            // Published after the server has accepted the deletion; a failed request throws before
            // this step, and listeners keep the post.
            m_container.read(entityChangeBusProvider)
                ->publish(EntityChange { EntityChange::kPost, QString::number(postId), EntityChange::kRemoved, {} });
            m_prompts.toast(QStringLiteral("动态已删除"), PostDetailToastType::success);
            m_prompts.close(true);
        },
        errorToast(), QStringLiteral("删除失败，请稍后重试"));
    (void)co_await std::move(running);
    if (self)
        setFlag(&PostDetailSnapshot::deletingPost, false);
}

QCoro::Task<void> PostDetailPageState::reportPost()
{
    const QPointer<PostDetailPageState> self(this);
    auto reporting = m_prompts.report(QStringLiteral("post"), m_args.postId, QStringLiteral("举报帖子"));
    const bool filed = co_await std::move(reporting);
    // The page may be gone when the report dialog ends, and a cancelled report gets no message.
    if (self && filed)
        m_prompts.toast(QStringLiteral("举报已提交，平台会尽快处理"), PostDetailToastType::success);
}

void PostDetailPageState::openAuthor()
{
    if (!state().post)
        return;
    const FeedAuthor &author = state().post->author;
    openUserProfile(author.id, author.isDeletedUser, QStringLiteral("作者账号已注销"));
}

// Opens a profile for an existing account with a positive id. A deleted account gives the caller's
// message, and an id of 0 without the deleted mark gives the general one.
void PostDetailPageState::openUserProfile(qint64 authorId, bool deletedUser, const QString &deletedMessage)
{
    if (!deletedUser && authorId > 0) {
        m_prompts.open(AppRoutes::publicUserProfilePath(authorId));
        return;
    }
    m_prompts.toast(deletedUser ? deletedMessage : QStringLiteral("暂时无法查看该用户的个人主页"),
        PostDetailToastType::error);
}

void PostDetailPageState::openCommunity()
{
    if (state().post && state().post->community)
        m_prompts.open(AppRoutes::communityDetailPath(state().post->community->id));
}

void PostDetailPageState::focusCommentComposer()
{
    // Drops the reply target first, so that the text typed next is a comment on the post and not
    // an answer to a comment.
    m_comments->cancelReply();
    m_prompts.setComposerFocus(true);
}

// Starts from basePost() and not from the shown post, which already has the comment count override
// laid over it. Without a post there is nothing to update.
void PostDetailPageState::onCommentCreated()
{
    const std::optional<FeedPost> post = basePost();
    if (!post)
        return;
    // The coordinator is told first, so that resolved() below builds the own copy from its updated
    // state.
    m_container.read(postInteractionCoordinatorProvider.notifier())->commentCreated(*post);
    m_ownCopy = resolved(*post);
    recompute();
    shareInteractions(*m_ownCopy);
}

// Passes the post on in two ways: to the coordinator, whose listeners resolve posts through it,
// and to the change bus for those who follow entity changes.
void PostDetailPageState::shareInteractions(const FeedPost &post)
{
    m_container.read(postInteractionCoordinatorProvider.notifier())->refreshed(post);
    PostInteractionChange::publish(*m_container.read(entityChangeBusProvider), post);
}

void PostDetailPageState::onSessionChanged()
{
    if (m_args.commentsOnly) {
        const QPointer<PostDetailPageState> self(this);
        QTimer::singleShot(0, this, [this] { m_prompts.close(false); });
    }
    // The copy and the pending follow belong to the previous viewer and must not be laid over the
    // new viewer's post.
    m_ownCopy.reset();
    m_pendingFollow.reset();
    // Keeps the previous session's settled post off the screen while the provider reloads;
    // onPostValue() clears it.
    m_sessionReload = true;
    // Makes a refresh that is still waiting discard its answer.
    ++m_localChangeCount;
    PostDetailSnapshot next = state();
    // An action abandoned with its session does not clear its own flag, so without this the like,
    // bookmark and follow buttons would stay blocked.
    next.postActionBusy = false;
    next.followBusy = false;
    setState(std::move(next));
    m_comments->resetForSession();
    recompute();
}

std::shared_ptr<ContentDispositionViewModel> PostDetailPageState::makeDisposition() const
{
    return std::make_shared<ContentDispositionViewModel>(m_container, m_args.postId);
}
