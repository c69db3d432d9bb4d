/*
 * Runs a community's page from one snapshot, which each change copies, edits and puts back whole
 * through update(). The community comes first from a listened provider, later from refresh() and
 * the answers to membership and cover changes. The posts live in a paged store, whose signals lead
 * to mirrorPosts(). Membership changes and removed posts raise m_revision, by which a refresh
 * notices that its community answer is out of date. Outside the keyed actions, a coroutine that
 * needs the page after a wait checks a QPointer first; deleting and holding also compare the
 * session.
 */
#include "viewmodels/community/community_detail_page_state.h"

#include "api/client/api_exception.h"
#include "api/community/community_moderation_capabilities.h"
#include "api/community/community_moderation_providers.h"
#include "api/community/community_moderation_repository.h"
#include "api/community/community_repository.h"
#include "api/community/community_repository_providers.h"
#include "api/media/image_upload_providers.h"
#include "api/media/image_upload_repository.h"
#include "api/post/content_owner_providers.h"
#include "api/post/content_owner_repository.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "managers/qn_user_providers.h"
#include "platform/http/request_ids.h"
#include "platform/media/image_picker.h"
#include "platform/media/image_picker_provider.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "services/share/share_service_providers.h"
#include "stores/community/community_content_change.h"
#include "stores/community/community_membership_change.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/post/post_interaction_coordinator.h"
#include "stores/post/post_interaction_providers.h"
#include "utils/guarded_navigation.h"
#include "utils/json.h"
#include "utils/json_read.h"
#include "utils/route_navigator.h"
#include "utils/text.h"
#include "viewmodels/community/community_detail_labels.h"
#include "viewmodels/community/community_providers.h"

#include <QPointer>
#include <QSize>

namespace {

constexpr QStringView kCommunityCoverFailed = u"社区封面更新失败，请稍后重试";

// Rethrowing is how the type behind an exception_ptr is found: an ApiException gives its own
// message, anything else the fallback. The failure must not be null, since rethrowing a null
// pointer is undefined.
QString communityFailureText(const std::exception_ptr &failure, const QString &fallback)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return error.message();
    } catch (...) {
        return fallback;
    }
}

// The arguments are taken by value because the coroutine may still be suspended when the caller's
// own variables are gone.
QCoro::Task<CursorPage<FeedPost>> communityPostsThrough(std::shared_ptr<PostInteractionCoordinator> interactions,
    std::shared_ptr<CommunityRepository> repository, qint64 communityId, QString sort, std::optional<QString> cursor)
{
    std::function<QCoro::Task<CursorPage<FeedPost>>()> fetch = [repository, communityId, sort, cursor] {
        return repository->fetchCommunityPosts(communityId, sort, cursor);
    };
    // Without a coordinator the posts still load, but no overlay is refreshed from them.
    if (!interactions) {
        auto fetching = fetch();
        co_return co_await std::move(fetching);
    }
    // The coordinator refreshes the app-wide like, bookmark and comment overlays of what it fetched.
    auto loading = interactions->load<CursorPage<FeedPost>>(
        std::move(fetch), [](const CursorPage<FeedPost> &page) { return page.items; });
    co_return co_await std::move(loading);
}

} // namespace

// Before the community has arrived only authorship counts; testing the optional first keeps it
// from being read while empty.
bool CommunityDetailSnapshot::mayGovern(const FeedPost &post) const
{
    return (community && community->viewer.canManageContent) || isOwnPost(post);
}

CommunityDetailPageState::CommunityDetailPageState(
    ProviderContainer &container, qint64 communityId, Hooks hooks, QObject *parent)
    : ScreenStateHolder(CommunityDetailSnapshot {},
        [providers = &container] { return providers->read(sessionIdentityProvider); }, ActionGuard::kDefaultInterval,
        {}, parent)
    , m_container(container)
    , m_communityId(communityId)
    , m_hooks(std::move(hooks))
{
    // The share capabilities are read once here, and no later change touches canShare.
    CommunityDetailSnapshot initial;
    initial.canShare = m_container.read(shareCapabilitiesProvider).any();
    setState(initial);
    updateViewer();
    m_container.listen(this, qnCurrentUserProvider, [this](const auto &) { updateViewer(); });
    m_container.listen(
        this, communityDetailProvider(m_communityId), [this](const auto &) { onCommunityValue(); }, true);
    m_container.listen(
        this, communityModerationEnabledProvider,
        [this](const AsyncValue<bool> &value) {
            // A value that carries an error counts as off. The answer is kept in a member because
            // the community may arrive after it; onCommunityValue() and refresh() then combine the
            // two.
            m_moderationEnabled = value.hasValue() && !value.hasError() && value.value();
            update([this](CommunityDetailSnapshot &next) {
                next.reportTasksEntry = m_moderationEnabled && next.community && next.community->viewer.canManageContent;
            });
        },
        true);
    // The posts need the community's id and the sort but not its record, so they load beside it.
    fireAndForget(loadPosts());
}

CommunityDetailPageState::~CommunityDetailPageState() = default;

// All fields set by one change reach the state in a single setState(). The copy is taken before
// the change runs, so an update() called from inside a change would be overwritten by the outer
// one.
void CommunityDetailPageState::update(const std::function<void(CommunityDetailSnapshot &)> &change)
{
    CommunityDetailSnapshot next = state();
    change(next);
    setState(std::move(next));
}

void CommunityDetailPageState::updateViewer()
{
    const std::optional<QNUser> user = m_container.read(qnCurrentUserProvider);
    std::optional<qint64> id;
    // Without a user, or with an id that is no number, viewerId is none and isOwnPost() is false
    // for every post.
    if (user)
        id = Text::parseDecimalInt(user->id);
    update([id](CommunityDetailSnapshot &next) { next.viewerId = id; });
}

void CommunityDetailPageState::onCommunityValue()
{
    // A failed or loading reread ends here too, so it cannot replace the content on screen with
    // the error or loading body.
    if (state().community)
        return;
    const AsyncValue<CommunitySummary> value = m_container.read(communityDetailProvider(m_communityId));
    update([&](CommunityDetailSnapshot &next) {
        // Loading is asked first: a value that is being read again shows as loading even if it
        // still carries an earlier error.
        if (value.isLoading()) {
            next.body = CommunityDetailSnapshot::Body::loading;
        } else if (value.hasError() || !value.hasValue()) {
            next.body = CommunityDetailSnapshot::Body::error;
        } else {
            // Only the first value becomes the copy; later ones come through the page's own refresh and actions.
            next.community = value.value();
            next.body = CommunityDetailSnapshot::Body::content;
            next.reportTasksEntry = m_moderationEnabled && next.community->viewer.canManageContent;
        }
    });
}

void CommunityDetailPageState::reload()
{
    // Once the copy stands, onCommunityValue() would ignore the new value, so there is nothing to
    // gain from a reread; refresh() is the way then.
    if (!state().community)
        StaleChange::publish(*m_container.read(entityChangeBusProvider), CommunityMembershipChange::kCommunity,
            QString::number(m_communityId));
}

SessionIdentity CommunityDetailPageState::identity() const
{
    return m_container.read(sessionIdentityProvider);
}

// Callers pass the identity they took before their wait, so an answer obtained for one session is
// not applied in another.
bool CommunityDetailPageState::stillCurrent(const SessionIdentity &session) const
{
    return identity() == session;
}

void CommunityDetailPageState::toast(const QString &message, ToastKind kind) const
{
    // The hooks are empty by default, so a message that comes before setHooks() is dropped.
    if (m_hooks.toast)
        m_hooks.toast(message, kind);
}

void CommunityDetailPageState::showActionError(const QString &message)
{
    toast(message);
}

void CommunityDetailPageState::push(const QString &location)
{
    // The navigator is asked for at every push, and the QPointer turns null should it be destroyed
    // meanwhile.
    QPointer<RouteNavigator> navigator(m_hooks.navigator ? m_hooks.navigator() : nullptr);
    // The empty handler drops a failed push without a message.
    fireAndForget(GuardedNavigation::pushGuarded(navigator, location), [](std::exception_ptr) {});
}

QCoro::Task<void> CommunityDetailPageState::loadPosts()
{
    // Every first-page load has a store of its own: answers of an earlier sort or load die with their store.
    const QString sort = state().sort;
    // The loader gets copies of all it needs instead of reaching through this, so a load that
    // outlives the page touches none of its members.
    const std::shared_ptr<PostInteractionCoordinator> interactions
        = m_container.read(postInteractionCoordinatorProvider.notifier());
    const std::shared_ptr<CommunityRepository> repository = m_container.read(communityRepositoryProvider);
    const qint64 communityId = m_communityId;
    std::function<QCoro::Task<CursorPage<FeedPost>>(const PageRequest &)> load
        = [interactions, repository, communityId, sort](const PageRequest &request) {
              return communityPostsThrough(interactions, repository, communityId, sort, request.cursor);
          };
    PagedStore::Options options;
    // The post's id as text is the row's key, by which a repeated post is recognized.
    options.load = pagedLoader<FeedPost>(std::move(load), [](const FeedPost &post) { return QString::number(post.id); });
    // A post that shows up again keeps its first place with its latest content.
    options.repeats = PagedStore::Repeats::LatestContent;
    auto store = std::make_shared<PagedStore>(std::move(options));
    m_store = store;
    // Both are reset before the new store can signal: its first mirroring then counts as loading
    // and takes the rows whole instead of appending to those of the old store.
    m_firstPageSettled = false;
    m_mirroredRows = -1;
    // The slots capture a plain pointer, since a shared one held by a connection on the store
    // itself would keep that store alive. Comparing it with m_store silences a store that has been
    // replaced.
    PagedStore *raw = store.get();
    // Rows added at the end are appended to the posts; any other change of the rows reads them whole again.
    connect(raw, &PagedStore::itemsInserted, this, [this, raw](qsizetype first, qsizetype count) {
        // With 30 rows now, 10 inserted at row 20 end at 30 and count as appended; 1 inserted at
        // row 0 ends at 1 and forces a whole read.
        if (raw == m_store.get() && first + count != raw->count())
            m_mirroredRows = -1;
    });
    const auto readWhole = [this, raw] {
        if (raw == m_store.get())
            m_mirroredRows = -1;
    };
    connect(raw, &PagedStore::itemsRemoved, this, readWhole);
    connect(raw, &PagedStore::itemsUpdated, this, readWhole);
    connect(raw, &PagedStore::itemsReset, this, readWhole);
    // The row signals above just set the mark; the copying is done here, on changed.
    connect(raw, &PagedStore::changed, this, [this, raw] { mirrorPosts(raw); });
    // The old posts go at once, on a refresh as well as on a new sort, so rows of two loads do not
    // mix.
    update([](CommunityDetailSnapshot &next) {
        next.posts.clear();
        next.hasMore = false;
        next.postsFailed = false;
        next.loadingMore = false;
        next.loadingPosts = true;
    });
    const QPointer<CommunityDetailPageState> self(this);
    auto loading = store->reloadFirstPageSettled();
    co_await std::move(loading);
    // The local shared pointer has kept this store alive through the wait. If another load has
    // replaced it, setting the flag below would declare that load settled too early.
    if (!self || store != m_store)
        co_return;
    // The flag goes first because mirrorPosts() derives loading and failed from it.
    m_firstPageSettled = true;
    mirrorPosts(store.get());
}

void CommunityDetailPageState::mirrorPosts(const PagedStore *store)
{
    if (store != m_store.get())
        return;
    const qsizetype rows = store->count();
    // With 20 rows mirrored and 30 in the store, rows 20 to 29 are copied and appended. With -1,
    // or with fewer rows than were mirrored, all are copied and replace the posts.
    const bool append = m_mirroredRows >= 0 && m_mirroredRows <= rows;
    QList<FeedPost> posts;
    posts.reserve(rows - (append ? m_mirroredRows : 0));
    for (qsizetype row = append ? m_mirroredRows : 0; row < rows; ++row) {
        // A row without a FeedPost is left out of the posts but still counted in m_mirroredRows,
        // which counts store rows.
        if (const FeedPost *post = pagedItem<FeedPost>(*store, row))
            posts.append(*post);
    }
    m_mirroredRows = rows;
    // The first page counts as loading until its load has settled: the store may signal before it starts.
    const bool loading = !m_firstPageSettled;
    const bool failed = m_firstPageSettled && store->firstPageFailed() && !store->firstPageLoaded();
    // A failed further page counts as more even without a cursor, so the button stays and
    // loadMore() can retry.
    const bool more = store->nextCursor().has_value() || (store->lastPageFailed() && store->firstPageLoaded());
    update([&](CommunityDetailSnapshot &next) {
        if (!append)
            next.posts = std::move(posts);
        else if (!posts.isEmpty())
            next.posts.append(std::move(posts));
        next.loadingPosts = loading;
        next.postsFailed = failed;
        // A page on its way keeps the button, which reads "加载中…" meanwhile.
        next.hasMore = !loading && !failed && (more || next.loadingMore);
    });
}

void CommunityDetailPageState::selectSort(const QString &sort)
{
    if (sort == state().sort)
        return;
    // The sort must be in the snapshot before loadPosts() runs, which reads it from there.
    update([&](CommunityDetailSnapshot &next) { next.sort = sort; });
    fireAndForget(loadPosts());
}

void CommunityDetailPageState::retryPosts()
{
    fireAndForget(loadPosts());
}

QCoro::Task<void> CommunityDetailPageState::loadMore()
{
    const CommunityDetailSnapshot &now = state();
    const std::shared_ptr<PagedStore> store = m_store;
    if (now.loadingPosts || now.loadingMore || !now.hasMore || !store)
        co_return;
    // Raised before the wait, the flag turns away a second press and makes mirrorPosts() keep the
    // button.
    update([](CommunityDetailSnapshot &next) { next.loadingMore = true; });
    const QPointer<CommunityDetailPageState> self(this);
    // After a failure the same page is asked for again.
    auto paging = store->lastPageFailed() ? store->retryMoreSettled() : store->moreSettled();
    co_await std::move(paging);
    // A newer first-page load has its own store and has cleared the flag.
    if (!self || store != m_store)
        co_return;
    if (store->lastPageFailed())
        toast(QStringLiteral("加载更多失败，请重试"));
    // The flag must fall before the last mirroring. In the other order mirrorPosts() would still
    // see a page on its way and keep the button after the final page.
    update([](CommunityDetailSnapshot &next) { next.loadingMore = false; });
    mirrorPosts(store.get());
}

QCoro::Task<void> CommunityDetailPageState::refresh()
{
    if (state().refreshing)
        co_return;
    update([](CommunityDetailSnapshot &next) { next.refreshing = true; });
    const QPointer<CommunityDetailPageState> self(this);
    // Remembered before the read starts, to be compared once the answer is in.
    const quint64 revision = m_revision;
    // The posts load beside the community and are awaited after it.
    auto posts = loadPosts();
    bool failed = false;
    std::optional<CommunitySummary> fresh;
    try {
        (void)m_container.refresh(communityDetailProvider(m_communityId));
        auto reading = m_container.future(communityDetailProvider(m_communityId));
        fresh = co_await std::move(reading);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // If the refresh began at revision 3 and a join has since raised it to 4, the answer may
    // predate the join and is dropped. An accepted answer also turns an error body into content.
    if (fresh && revision == m_revision) {
        update([&](CommunityDetailSnapshot &next) {
            next.community = *fresh;
            next.body = CommunityDetailSnapshot::Body::content;
            next.reportTasksEntry = m_moderationEnabled && fresh->viewer.canManageContent;
        });
    }
    // The copy of the community stays as it was; the posts are awaited all the same.
    if (failed)
        toast(QStringLiteral("社区信息刷新失败，请重试"));
    co_await std::move(posts);
    // The flag falls after both reads have ended, so the guard at the top covers the posts too.
    if (self)
        update([](CommunityDetailSnapshot &next) { next.refreshing = false; });
}

QCoro::Task<void> CommunityDetailPageState::discussionPressed()
{
    const std::optional<CommunitySummary> &community = state().community;
    if (!community)
        co_return;
    // Posting is asked before membership, so a viewer who may post without having joined goes
    // straight to publishing.
    if (community->viewer.canPost) {
        PublishPostPathArgs args;
        args.communityId = m_communityId;
        push(AppRoutes::publishPostPath(args));
        co_return;
    }
    // The bar joins a viewer who has not joined; a joined member who may not post is not taken out by it.
    if (community->viewer.isJoined)
        co_return;
    auto changing = toggleMembership();
    co_await std::move(changing);
}

QCoro::Task<void> CommunityDetailPageState::toggleMembership()
{
    if (state().membershipBusy || !state().community)
        co_return;
    // The request works on this copy: the wanted membership is the opposite of what it says, even
    // if the snapshot changes during the wait.
    const CommunitySummary community = *state().community;
    update([](CommunityDetailSnapshot &next) { next.membershipBusy = true; });
    // Outdates a refresh that is already reading. One begun at revision 0 finds 1 and leaves the
    // community alone.
    ++m_revision;
    const QPointer<CommunityDetailPageState> self(this);
    auto running = runKeyedAction(QStringLiteral("membership"),
        [this, community](ScreenAction &action) -> QCoro::Task<void> {
            const CommunitySummary changed = co_await action.wait(
                m_container.read(communityRepositoryProvider)->setMembership(community, !community.viewer.isJoined));
            // Raised a second time for a refresh begun while the request ran: it remembered 1,
            // finds 2, and does not overwrite the answer stored below.
            ++m_revision;
            update([&](CommunityDetailSnapshot &next) { next.community = changed; });
            // Whoever lists or counts the user's communities reads them again.
            CommunityMembershipChange::publish(
                *m_container.read(entityChangeBusProvider), m_communityId, changed.viewer.isJoined);
        },
        QStringLiteral("社区加入或退出失败，请刷新后重试"));
    (void)co_await std::move(running);
    if (self)
        update([](CommunityDetailSnapshot &next) { next.membershipBusy = false; });
}

QCoro::Task<void> CommunityDetailPageState::changeCover()
{
    if (state().coverBusy || !state().community || !state().community->viewer.isOwner())
        co_return;
    // The community as it was when the change began: its version is the precondition.
    const CommunitySummary community = *state().community;
    update([](CommunityDetailSnapshot &next) { next.coverBusy = true; });
    const QPointer<CommunityDetailPageState> self(this);
    auto running = runKeyedAction(QStringLiteral("cover"),
        [this, community](ScreenAction &action) -> QCoro::Task<void> {
            ImagePickRequest request;
            request.limit = 1;
            request.maxSize = QSize(1920, 1920);
            request.imageQuality = 88;
            QWidget *parent = m_hooks.pickerParent ? m_hooks.pickerParent() : nullptr;
            const std::optional<QList<PickedImageFile>> picked
                = co_await action.attempt(m_container.read(imagePickerProvider)->pickImages(parent, request));
            // None means the pick failed, which is worth a message; an empty list means that no
            // picture was chosen, and the action ends quietly.
            if (!picked) {
                toast(QStringLiteral("无法读取所选图片，请检查相册权限"));
                co_return;
            }
            if (picked->isEmpty())
                co_return;
            // The reference stays valid across the waits below because the picked list lives in
            // this coroutine's frame.
            const PickedImageFile &file = picked->first();
            // The type is settled before the bytes are read, so an unsupported picture ends here
            // without an upload.
            const std::optional<QString> mime = CommunityDetailLabels::coverMimeType(file.name, file.mimeType);
            if (!mime) {
                toast(QStringLiteral("封面仅支持 JPG、PNG 或 WebP"));
                co_return;
            }
            const QByteArray bytes = file.readBytes();
            const UploadedImage uploaded = co_await action.wait(m_container.read(imageUploadRepositoryProvider)
                    ->uploadImage(bytes, CommunityDetailLabels::coverFileName(file.name, *mime), *mime,
                        QStringLiteral("community_cover")));
            const QString assetId = uploaded.requireAssetId();
            // The cover is set by the asset id from the upload, so the upload has to finish first.
            // A failure up to here leaves the snapshot's community as it was.
            const CommunitySummary changed = co_await action.wait(
                m_container.read(communityRepositoryProvider)->updateCover(community, assetId));
            update([&](CommunityDetailSnapshot &next) { next.community = changed; });
            m_container.read(entityChangeBusProvider)->publish(CommunityContentChange::of(m_communityId));
            toast(QStringLiteral("社区封面已更新"));
        },
        [this](const ScreenActionFailure &failure) {
            toast(communityFailureText(failure.error, kCommunityCoverFailed.toString()));
        },
        kCommunityCoverFailed.toString());
    (void)co_await std::move(running);
    if (self)
        update([](CommunityDetailSnapshot &next) { next.coverBusy = false; });
}

QCoro::Task<void> CommunityDetailPageState::report()
{
    if (!m_hooks.report)
        co_return;
    const QPointer<CommunityDetailPageState> self(this);
    // The hook is copied into this frame because m_hooks can be replaced, or go with the page,
    // during the wait. A lambda coroutine keeps its captures in the function object, which must
    // therefore outlive the call.
    const auto report = m_hooks.report;
    auto reporting = report();
    const bool filed = co_await std::move(reporting);
    if (self && filed)
        toast(QStringLiteral("举报已提交，平台会尽快处理"));
}

QCoro::Task<void> CommunityDetailPageState::share()
{
    if (!m_hooks.share || !state().canShare)
        co_return;
    // Copied for the same reason as in report(). Nothing of the page is used after the wait, so no
    // QPointer is needed.
    const auto share = m_hooks.share;
    auto sharing = share();
    co_await std::move(sharing);
}

void CommunityDetailPageState::openPost(qint64 postId)
{
    push(AppRoutes::postDetailPath(postId));
}

QCoro::Task<void> CommunityDetailPageState::openReportTasks()
{
    if (!state().reportTasksEntry)
        co_return;
    const QPointer<CommunityDetailPageState> self(this);
    QPointer<RouteNavigator> navigator(m_hooks.navigator ? m_hooks.navigator() : nullptr);
    // A failed push is swallowed, and the page is still read again below.
    try {
        auto pushing = GuardedNavigation::pushGuarded(navigator, AppRoutes::communityReportTasksPath(m_communityId));
        (void)co_await std::move(pushing);
    } catch (...) {
    }
    if (!self)
        co_return;
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

QCoro::Task<void> CommunityDetailPageState::moderatePost(FeedPost post)
{
    // The set holds ids, so a second request for the same post is turned away while different
    // posts can be handled side by side.
    if (state().moderating.contains(post.id) || !state().mayGovern(post))
        co_return;
    // The id is taken out now, since the post itself is moved away below.
    const qint64 postId = post.id;
    update([postId](CommunityDetailSnapshot &next) { next.moderating.insert(postId); });
    const QPointer<CommunityDetailPageState> self(this);
    // Authorship decides first: a manager's own post is deleted, not held.
    auto running = state().isOwnPost(post) ? deleteOwnPost(std::move(post)) : holdPost(std::move(post));
    // Failures stop here so that the post's mark is cleared below in any case.
    try {
        co_await std::move(running);
    } catch (...) {
    }
    if (self)
        update([postId](CommunityDetailSnapshot &next) { next.moderating.remove(postId); });
}

void CommunityDetailPageState::removePost(qint64 postId)
{
    // A community read begun before the removal may still describe the time before it, so a
    // running refresh must drop its answer.
    ++m_revision;
    // The posts no longer follow the store row for row.
    m_mirroredRows = -1;
    update([postId](CommunityDetailSnapshot &next) {
        next.posts.removeIf([postId](const FeedPost &post) { return post.id == postId; });
    });
    // Tells the other listeners of the bus that the post is gone.
    m_container.read(entityChangeBusProvider)
        ->publish(EntityChange { EntityChange::kPost, QString::number(postId), EntityChange::kRemoved, {} });
}

QCoro::Task<void> CommunityDetailPageState::deleteOwnPost(FeedPost post)
{
    // Taken before the dialog opens: if the user changes while it is up, the confirmation no
    // longer counts and nothing is deleted.
    const SessionIdentity session = identity();
    const QPointer<CommunityDetailPageState> self(this);
    if (!m_hooks.confirmDelete)
        co_return;
    const auto confirmDelete = m_hooks.confirmDelete;
    auto asking = confirmDelete();
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed || !stillCurrent(session))
        co_return;
    // The failure is kept instead of shown at once, so that the check of page and session comes
    // before any message.
    std::exception_ptr failure;
    try {
        auto deleting = m_container.read(contentOwnerRepositoryProvider)->deleteContent(OwnedContentType::post, post.id);
        co_await std::move(deleting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !stillCurrent(session))
        co_return;
    if (failure) {
        toast(communityFailureText(failure, QStringLiteral("删除失败，请稍后重试")));
        co_return;
    }
    removePost(post.id);
    // Unless a refresh is already running, this also puts a new store in place of the one that
    // still holds the post.
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

QString CommunityDetailPageState::holdIntent(
    qint64 communityId, qint64 postId, const QString &reasonCode, const std::optional<QString> &note)
{
    // Community 7, post 42, code "spam" and no note give [7,42,"spam",null]; the note "null" gives
    // [7,42,"spam","null"].
    Json intent = Json::array({ communityId, postId, JsonRead::toStd(reasonCode) });
    intent.push_back(note ? Json(JsonRead::toStd(*note)) : Json(nullptr));
    return QString::fromStdString(intent.dump());
}

QCoro::Task<bool> CommunityDetailPageState::confirmCanHide(SessionIdentity session)
{
    const QPointer<CommunityDetailPageState> self(this);
    std::optional<CommunityModerationCapabilities> capabilities;
    // The capabilities are asked for anew instead of taken as last read. A failure leaves the
    // optional empty, which is reported below as unconfirmed.
    try {
        (void)m_container.refresh(communityModerationCapabilitiesProvider);
        auto reading = m_container.future(communityModerationCapabilitiesProvider);
        capabilities = co_await std::move(reading);
    } catch (...) {
    }
    // A page that is gone or a changed session answers false without a message.
    if (!self || !stillCurrent(session))
        co_return false;
    if (!capabilities) {
        toast(QStringLiteral("审核能力未确认，请重试"), ToastKind::error);
        co_return false;
    }
    // Asked before canHide, so that with moderation off the viewer reads that, and not that new
    // hides are closed.
    if (!capabilities->enabled) {
        toast(QStringLiteral("当前审核暂不可用，请稍后重试"));
        co_return false;
    }
    if (!capabilities->canHide) {
        toast(QStringLiteral("新增隐藏暂未开放，已有案件仍可处理"));
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> CommunityDetailPageState::holdPost(FeedPost post)
{
    const SessionIdentity session = identity();
    const QPointer<CommunityDetailPageState> self(this);
    toast(QStringLiteral("正在确认审核能力"));
    auto confirming = confirmCanHide(session);
    // The order matters: after the wait, self is tested before m_hooks is touched. A refusal has
    // already shown its message in confirmCanHide().
    if (!co_await std::move(confirming) || !self || !m_hooks.holdReason)
        co_return;
    const auto holdReason = m_hooks.holdReason;
    auto asking = holdReason();
    const std::optional<CommunityHoldReason> reason = co_await std::move(asking);
    if (!self || !reason || !stillCurrent(session))
        co_return;
    // The reason sheet can stay open for long, so the capabilities are confirmed once more right
    // before the hold is sent.
    auto again = confirmCanHide(session);
    if (!co_await std::move(again) || !self)
        co_return;
    const QString intent = holdIntent(m_communityId, post.id, reason->code, reason->note);
    // The first try stores a new key under the intent and a retry with the same reason and note
    // finds it. Another note makes another intent and so gets its own key.
    QString key = m_holdKeys.value(intent);
    if (key.isEmpty()) {
        key = RequestIds::next();
        m_holdKeys.insert(intent, key);
    }
    std::exception_ptr failure;
    try {
        auto holding = m_container.read(communityModerationRepositoryProvider)
                           ->hold(m_communityId, QStringLiteral("post"), post.id, key, reason->note, reason->code);
        co_await std::move(holding);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !stillCurrent(session))
        co_return;
    if (failure) {
        // The key stays: the same reason and note sent again is the same intent.
        toast(communityFailureText(failure, QStringLiteral("提交结果未确认，请刷新查看后重试")), ToastKind::error);
        co_return;
    }
    // Once the hold has succeeded its key is spent; a later hold with the same fields is a new
    // request with a new key.
    m_holdKeys.remove(intent);
    removePost(post.id);
    // The hold changed what the community shows: whatever shows it reads it again.
    m_container.read(entityChangeBusProvider)->publish(CommunityContentChange::of(m_communityId));
    auto refreshing = refresh();
    co_await std::move(refreshing);
    // Shown after the refresh, so it follows the message of a refresh that failed.
    if (self)
        toast(QStringLiteral("已临时隐藏并提交平台审核"));
}
