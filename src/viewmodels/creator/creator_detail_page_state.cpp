/*
 * Combines a creator's loaded detail, the session, the current user and an optional preview draft
 * into one snapshot for the page, and runs the page's actions. Providers that change and actions
 * that alter a flag all go through update(), which builds the whole snapshot anew. Three members,
 * m_joiningCommunity, m_joinReload and m_postReturnSession, let content stay on screen through a
 * reload that would otherwise replace it with the loading body. Navigation, sharing and toasts go
 * out through hooks, and any of these may be unset.
 */
#include "viewmodels/creator/creator_detail_page_state.h"

#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "managers/qn_user_providers.h"
#include "platform/desktop/external_url_launcher.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/creator/creator_follow_providers.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/creator/creator_detail_providers.h"
#include "viewmodels/friends/chat_profile_friend_bar_view_model.h"
#include "viewmodels/friends/user_relationship_view_model.h"

namespace {

// The user's creatorId is text, so the number is turned into text to compare: 42 matches "42".
// With no current user the answer is false.
bool creatorIsCurrentUsers(ProviderContainer &container, qint64 creatorId)
{
    const std::optional<QNUser> user = container.read(qnCurrentUserProvider);
    return user && user->creatorId == QString::number(creatorId);
}

} // namespace

CreatorDetailPageState::CreatorDetailPageState(
    ProviderContainer &container, CreatorDetailPageArgs args, Hooks hooks, QObject *parent)
    : ScreenStateHolder(CreatorDetailPageSnapshot {},
        [providers = &container] { return providers->read(sessionIdentityProvider); },
        ActionGuard::kDefaultInterval, {}, parent)
    , m_container(container)
    , m_args(args)
    , m_hooks(std::move(hooks))
{
    // Listening keeps the holder built, so a new session identity loads it again at once.
    m_container.listen(this, creatorDetailViewModelProvider(m_args.creatorId),
        [this](const AsyncValue<CreatorDetailViewState> &) { update(); });
    m_container.listen(this, sessionIdentityProvider, [this](const SessionIdentity &) { update(); });
    m_container.listen(this, sessionTerminationBarrierProvider, [this](const bool &) { update(); });
    m_container.listen(this, qnCurrentUserProvider, [this](const std::optional<QNUser> &) { update(); });
    // Until this is set, update() works with an empty value, so a listener that runs earlier does
    // no harm to a null pointer.
    m_viewModel = m_container.read(creatorDetailViewModelProvider(m_args.creatorId).notifier());
    update();
}

CreatorDetailPageState::~CreatorDetailPageState() = default;

void CreatorDetailPageState::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
    // Whether the page offers sharing follows the share hook.
    update();
}

// An equal identity is not enough: while the termination barrier is up the session counts as
// ended.
bool CreatorDetailPageState::sessionIsCurrent(const SessionIdentity &session) const
{
    return m_container.read(sessionIdentityProvider) == session && !m_container.read(sessionTerminationBarrierProvider);
}

void CreatorDetailPageState::update()
{
    const AsyncValue<CreatorDetailViewState> value = m_viewModel ? m_viewModel->state() : AsyncValue<CreatorDetailViewState> {};
    // Checked again on each update, so content held for a return from a post is given up as soon
    // as the account changes or its session is ending.
    const bool sameSession = m_postReturnSession && sessionIsCurrent(*m_postReturnSession);
    // A join keeps the content on screen from its start until the page's own reload after it has finished.
    const bool keepContent = sameSession || m_joiningCommunity || m_joinReload;
    // Cleared only after keepContent was worked out, so the update that sees the reload end still
    // counts as part of it.
    if (m_joinReload && !value.isLoading())
        m_joinReload = false;

    CreatorDetailPageSnapshot next;
    next.joiningCommunity = m_joiningCommunity;
    std::optional<CreatorDetailViewState> known;
    // Normally a value is shown only when it is neither loading nor in error. With keepContent an
    // existing value is enough: during a reload that still carries the old value, the body stays
    // content instead of switching to loading.
    if (value.hasValue() && (keepContent || (!value.isLoading() && !value.hasError())))
        known = value.value();
    if (known)
        next.body = CreatorDetailPageSnapshot::Body::content;
    else if (value.isLoading())
        next.body = CreatorDetailPageSnapshot::Body::loading;
    else
        next.body = CreatorDetailPageSnapshot::Body::error;

    const bool currentUsersPage = creatorIsCurrentUsers(m_container, m_args.creatorId);
    if (known) {
        // The draft is applied to a copy. The chat and friend rules below read known, the loaded
        // detail, so a draft cannot change whom they refer to.
        CreatorDetailViewState shown = m_previewDraft ? m_previewDraft->applyTo(*known) : *known;
        const auto summary = std::make_shared<const CreatorSummary>(shown.detail.summary);
        CreatorDetail::Changes changes;
        // Replaces the summary with the one from the display profile provider, computed after the
        // draft so that it starts from the drafted summary.
        changes.summary = m_container.read(creatorDisplayProfileProvider(summary));
        shown.detail = shown.detail.copyWith(changes);
        next.isOwner = shown.detail.isOwner || currentUsersPage;
        // The id from the page's arguments is only a fallback: with 8 in the detail and 5 in the
        // arguments the result is 8, and with none in the detail it is 5.
        const std::optional<qint64> chatUserId = known->detail.userId ? known->detail.userId : m_args.chatUserId;
        next.chatUserId = chatUserId;
        // Friend actions need a real chat partner: an id of at least 1, a loaded detail that
        // belongs to the creator this page was opened for, and a user who is not that creator. A
        // preview never offers them.
        next.friendActions = !m_previewDraft && chatUserId && *chatUserId >= 1 && m_args.creatorId > 0
            && known->detail.summary.id == m_args.creatorId && !known->detail.isOwner && !currentUsersPage;
        next.shown = std::move(shown);
    } else {
        next.chatUserId = m_args.chatUserId;
    }
    next.canShare = static_cast<bool>(m_hooks.share);
    setState(std::move(next));
}

void CreatorDetailPageState::showActionError(const QString &message)
{
    if (m_hooks.toast)
        m_hooks.toast(message);
}

void CreatorDetailPageState::setPreviewDraft(std::optional<CreatorHomepagePreviewDraft> draft)
{
    m_previewDraft = std::move(draft);
    update();
}

// Asks the hook for the navigator on each push and holds it weakly, since it may be destroyed
// first. The empty handler swallows a failed push.
void CreatorDetailPageState::push(const QString &location)
{
    QPointer<RouteNavigator> navigator(m_hooks.navigator ? m_hooks.navigator() : nullptr);
    fireAndForget(GuardedNavigation::pushGuarded(navigator, location), [](std::exception_ptr) {});
}

// The local shared pointer keeps the view model alive during the wait. On failure self is tested
// before m_hooks, because the page state itself may be gone by then.
QCoro::Task<void> CreatorDetailPageState::toggleFollow()
{
    const QPointer<CreatorDetailPageState> self(this);
    const std::shared_ptr<CreatorDetailViewModel> viewModel = m_viewModel;
    try {
        auto following = viewModel->toggleFollow();
        co_await std::move(following);
    } catch (...) {
        if (self && m_hooks.toast)
            m_hooks.toast(QStringLiteral("关注状态更新失败，请稍后重试"));
    }
}

QCoro::Task<void> CreatorDetailPageState::communityPressed()
{
    if (!state().shown || !state().shown->detail.entryCommunity)
        co_return;
    const EntryCommunity entry = *state().shown->detail.entryCommunity;
    // The owner and members go straight in; anyone else has to join first.
    if (state().isOwner || entry.isJoined) {
        openCommunity(entry.id);
        co_return;
    }
    const QPointer<CreatorDetailPageState> self(this);
    auto running = runKeyedAction(QStringLiteral("join"), [this, self](ScreenAction &) -> QCoro::Task<void> {
        const std::shared_ptr<CreatorDetailViewModel> viewModel = m_viewModel;
        // Set and published before the request, so that a reload started by the join finds the
        // content already held.
        m_joiningCommunity = true;
        update();
        // The view model checks the session of its own join; the flag is cleared whatever it answered.
        std::optional<EntryCommunity> joined;
        try {
            auto entering = viewModel->enterCommunity();
            joined = co_await std::move(entering);
        } catch (...) {
            if (self && m_hooks.toast)
                m_hooks.toast(QStringLiteral("加入社区失败，请稍后重试"));
        }
        if (!self)
            co_return;
        m_joiningCommunity = false;
        // Passes the hold from the join to the reload it started. Both flags change before
        // update() runs, so no snapshot falls between them and flashes the loading body. If
        // nothing was joined, there is no hold and no community is opened.
        m_joinReload = joined && m_viewModel->state().isLoading();
        update();
        if (joined)
            openCommunity(joined->id);
    });
    (void)co_await std::move(running);
}

// A failure becomes a toast and does not leave this coroutine, so openPost() can wait for it and
// still reach its own clean-up.
QCoro::Task<void> CreatorDetailPageState::refresh()
{
    const QPointer<CreatorDetailPageState> self(this);
    const std::shared_ptr<CreatorDetailViewModel> viewModel = m_viewModel;
    try {
        auto refreshing = viewModel->refresh();
        co_await std::move(refreshing);
    } catch (...) {
        if (self && m_hooks.toast)
            m_hooks.toast(QStringLiteral("刷新失败，已保留原内容"));
    }
}

// Opens a post and, once the push has finished, reloads the creator's detail with the current
// content left on screen. The reload is skipped for a preview or when the session is no longer the
// one the action ran under.
QCoro::Task<void> CreatorDetailPageState::openPost(qint64 postId)
{
    const QPointer<CreatorDetailPageState> self(this);
    auto running = runKeyedAction(QStringLiteral("open-post"), [this, self, postId](ScreenAction &action) -> QCoro::Task<void> {
        QPointer<RouteNavigator> navigator(m_hooks.navigator ? m_hooks.navigator() : nullptr);
        // A failed push has nothing to report; the reload still runs.
        (void)co_await action.attempt(GuardedNavigation::pushGuarded(navigator, AppRoutes::postDetailPath(postId)));
        const SessionIdentity session = *action.identity();
        if (!m_previewDraft && sessionIsCurrent(session)) {
            // Remembering the session makes update() keep the content during the refresh, so it
            // must be set before refresh() starts.
            m_postReturnSession = session;
            update();
            auto refreshing = refresh();
            co_await std::move(refreshing);
            if (!self)
                co_return;
        }
        // Ends the hold whether the refresh succeeded or failed; from here on a loading value
        // hides the content again.
        if (m_postReturnSession) {
            m_postReturnSession.reset();
            update();
        }
    });
    (void)co_await std::move(running);
}

// Text that gives no web address, a missing launcher, a launch that returns false and one that
// throws all end in the same toast.
void CreatorDetailPageState::openContact(const QString &text)
{
    const std::optional<QUrl> url = ExternalUrlLauncher::webUrl(text);
    const std::shared_ptr<ExternalUrlLauncher> launcher = m_container.read(externalUrlLauncherProvider);
    bool launched = false;
    if (url && launcher) {
        try {
            launched = launcher->launch(*url);
        } catch (...) {
            launched = false;
        }
    }
    if (!launched && m_hooks.toast)
        m_hooks.toast(QStringLiteral("无法打开链接，请稍后重试"));
}

void CreatorDetailPageState::openCommunity(qint64 communityId)
{
    push(AppRoutes::communityDetailPath(communityId));
}

void CreatorDetailPageState::publishInCommunity(qint64 communityId)
{
    PublishPostPathArgs args;
    args.communityId = communityId;
    push(AppRoutes::publishPostPath(args));
}

void CreatorDetailPageState::sendMessage()
{
    if (!state().shown || state().isOwner)
        return;
    const CreatorDetail &detail = state().shown->detail;
    // Trimmed before the test, so an id made only of spaces counts as missing and opens no
    // conversation.
    const QString imUserId = detail.imUserId.value_or(QString()).trimmed();
    if (!detail.canStartDirectChat || imUserId.isEmpty())
        return;
    push(AppRoutes::c2cConversationPath(imUserId, detail.summary.displayName, detail.summary.avatarUrl));
}

void CreatorDetailPageState::editHomepage()
{
    if (state().isOwner)
        push(QStringLiteral("/mine/creator-homepage-settings"));
}

QCoro::Task<void> CreatorDetailPageState::share()
{
    if (!m_hooks.share)
        co_return;
    QPointer<RouteNavigator> navigator(m_hooks.navigator ? m_hooks.navigator() : nullptr);
    auto sharing = GuardedNavigation::runGuardedModal(navigator, m_hooks.share);
    co_await std::move(sharing);
}

void CreatorDetailPageState::loadMorePosts()
{
    fireAndForget(m_viewModel->loadMorePosts());
}

void CreatorDetailPageState::loadMoreCommunityPosts()
{
    fireAndForget(m_viewModel->loadMoreCommunityPosts());
}

// Loads more when the list nears its end: tab 0 is the creator's posts, tab 1 the community's.
// After a failed load it does nothing, so scrolling does not repeat the failing request;
// loadMorePosts() and loadMoreCommunityPosts() have no such check and can still be called
// directly.
void CreatorDetailPageState::nearEnd(int tab)
{
    const std::optional<CreatorDetailViewState> &value = m_viewModel->state().maybeValue();
    if (!value)
        return;
    if (tab == 0 && !value->postsLoadError)
        loadMorePosts();
    else if (tab == 1 && !value->communityLoadError)
        loadMoreCommunityPosts();
}

// Each call builds a separate view model that the caller shares in; this class keeps no reference
// to it.
std::shared_ptr<UserRelationshipViewModel> CreatorDetailPageState::makeRelationship(qint64 userId) const
{
    return std::make_shared<UserRelationshipViewModel>(m_container, userId);
}

std::shared_ptr<ChatProfileFriendBarViewModel> CreatorDetailPageState::makeFriendBar(qint64 userId) const
{
    return std::make_shared<ChatProfileFriendBarViewModel>(m_container, userId, m_args.creatorId);
}
