/*
 * Keeps two paged lists for one group, its pending join applications and its active members, and
 * copies each store's changes into the screen state. Member actions call the repository and feed
 * the server's answer back into the store, whose changed signal publishes it. The flags
 * m_applicationsLocal and m_membersLocal go up when a list is paged further or edited here; while
 * one is up, reloads skip that list, and a retry lowers it with a new store. Publishing and member
 * actions require isCurrent(), which compares the live session with the one seen at construction.
 * The constructor only builds the stores; start() asks for the first pages.
 */
#include "viewmodels/messages/chat_group_management_lists_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/ordered_group_members.h"
#include "api/client/api_exception.h"
#include "async/cancelled_error.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "platform/http/request_ids.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"
#include "utils/clock.h"
#include "viewmodels/messages/chat_member_profile_provider.h"

#include <QPointer>
#include <QTimer>

namespace {

// 86400 seconds are the 24 hours named in the menu entry and the toast, so the three must change
// together.
constexpr std::chrono::seconds kMuteDuration { 86400 };

// The message of an ApiException, else fallback (empty: none).
QString managementFailureText(std::exception_ptr error, const QString &fallback)
{
    try {
        // Rethrowing is how the type behind an exception_ptr is found; only an ApiException
        // supplies its own text.
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        return exception.message();
    } catch (...) {
    }
    return fallback;
}

// replaceMember() sends changes under this kind and managedMemberEdit() accepts no other, so both
// must use the same constant.
constexpr QLatin1StringView kChatGroupMemberKind("chat_group_member");

// The row's identity in the members store; removal and updates must build their key here as well,
// or they would miss the row.
QString managedMemberKey(const ChatGroupMember &member)
{
    return QString::number(member.userId);
}

QString managedApplicationKey(const ChatGroupJoinApplication &application)
{
    return QString::number(application.id);
}

// One page of the group's pending join applications. Everything it needs is a parameter: the frame outlives no
// capture.
QCoro::Task<PagedPage> managedApplicationPage(
    std::shared_ptr<ChatGroupRepository> repository, qint64 chatGroupId, PageRequest request)
{
    auto fetching = repository->fetchJoinApplications(chatGroupId, QStringLiteral("pending"), request.cursor);
    const CursorPage<ChatGroupJoinApplication> page = co_await std::move(fetching);
    co_return pagedPageOf<ChatGroupJoinApplication>(page, managedApplicationKey);
}

// One page of the group's active members in role order; isCurrent says whether the list still wants it.
QCoro::Task<PagedPage> managedMemberPage(std::shared_ptr<ChatGroupRepository> repository, qint64 chatGroupId,
    std::function<bool()> isCurrent, PageRequest request)
{
    OrderedGroupMemberQuery query;
    query.cursor = request.cursor;
    auto fetching = fetchOrderedGroupMembers(std::move(repository), chatGroupId, isCurrent, query);
    const CursorPage<ChatGroupMember> page = co_await std::move(fetching);
    // The session may have changed or the view model gone during the fetch; throwing keeps such a
    // page from being handed to the store as a result.
    if (!isCurrent())
        throw CancelledError(QStringLiteral("member list left"));
    co_return pagedPageOf<ChatGroupMember>(page, managedMemberKey);
}

// A record the server answered for a member takes the place of the member's row (its state merged in).
PagedItemEdit<ChatGroupMember> managedMemberEdit(const ChatGroupMember &member, const EntityChange &change)
{
    // Asked per row: a change of another kind or operation, or for another user id, leaves the row
    // alone.
    if (!change.is(kChatGroupMemberKind, EntityChange::kUpdated) || change.id != managedMemberKey(member))
        return PagedItemEdit<ChatGroupMember>::keep();
    const ChatGroupMember *updated = pagedValue<ChatGroupMember>(change.payload);
    // A payload that holds no ChatGroupMember yields null here, and the row stays as it was.
    return updated ? PagedItemEdit<ChatGroupMember>::update(member.mergeState(*updated))
                   : PagedItemEdit<ChatGroupMember>::keep();
}

// Shown has-more: a next page to ask for, one loading, or a failed one to ask for again; while the first page
// loads again the flag shown before stays.
bool managedListHasMore(const PagedStore &store, bool before)
{
    if (store.firstPageLoaded() && store.firstPageLoading())
        return before;
    return store.nextCursor().has_value() || store.loadingMore() || store.lastPageFailed();
}

// The local argument is the list's own flag: while it is up, a failed first page is not reported
// even for an empty list.
template<typename T> void publishManagedList(ChatGroupManagedList<T> &list, const PagedStore &store, bool local)
{
    // True only until the first page has loaded or failed once, so a later reload does not bring
    // the loading state back over rows already shown.
    list.loading = !store.firstPageLoaded() && !store.firstPageFailed();
    list.items = pagedItems<T>(store);
    // A reload that fails keeps what it showed.
    list.failed = store.firstPageFailed() && !local && list.items.isEmpty();
    list.hasMore = managedListHasMore(store, list.hasMore);
    list.loadingMore = store.loadingMore();
}

} // namespace

// The base class gets a reader of the live identity, while m_identity keeps the one of this
// moment; isCurrent() depends on that difference.
ChatGroupManagementListsViewModel::ChatGroupManagementListsViewModel(
    ProviderContainer &container, qint64 chatGroupId, QString myRole, Clock &clock, QObject *parent)
    : ScreenStateHolder(
        ChatGroupManagementListsState {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
    , m_chatGroupId(chatGroupId)
    , m_myRole(std::move(myRole))
    , m_clock(clock)
    , m_identity(container.read(sessionIdentityProvider))
{
    makeApplicationsStore();
    makeMembersStore();
}

ChatGroupManagementListsViewModel::~ChatGroupManagementListsViewModel() = default;

void ChatGroupManagementListsViewModel::makeApplicationsStore()
{
    PagedStore::Options options;
    const std::shared_ptr<ChatGroupRepository> repository = m_container.read(chatGroupRepositoryProvider);
    const qint64 chatGroupId = m_chatGroupId;
    // Captures the repository and the id by value instead of this, because a page request may
    // still run after the view model is gone.
    options.load = [repository, chatGroupId](PageRequest request) {
        return managedApplicationPage(repository, chatGroupId, std::move(request));
    };
    // A list made again (a retry) leaves the old one's signals behind.
    if (m_applications)
        disconnect(m_applications.get(), nullptr, this, nullptr);
    m_applications = std::make_shared<PagedStore>(std::move(options));
    // Binds to the identity from construction, so a store made by a retry does not move over to a
    // newer session.
    bindPagedStore(*m_applications, m_identity);
    connect(m_applications.get(), &PagedStore::changed, this, &ChatGroupManagementListsViewModel::publishApplications);
}

void ChatGroupManagementListsViewModel::makeMembersStore()
{
    PagedStore::Options options;
    options.repeats = PagedStore::Repeats::LatestContent;
    // Lets a changed member be edited in place. The applications store has no such applier; a
    // decided application is removed by its key instead.
    options.applyChange = pagedChangeApplier<ChatGroupMember>(managedMemberEdit);
    const std::shared_ptr<ChatGroupRepository> repository = m_container.read(chatGroupRepositoryProvider);
    const qint64 chatGroupId = m_chatGroupId;
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    // Goes through a QPointer since the fetch may ask after the view model was destroyed; the
    // answer is then false and the page is dropped.
    const std::function<bool()> isCurrent = [self] { return self && self->isCurrent(); };
    options.load = [repository, chatGroupId, isCurrent](PageRequest request) {
        return managedMemberPage(repository, chatGroupId, isCurrent, std::move(request));
    };
    if (m_members)
        disconnect(m_members.get(), nullptr, this, nullptr);
    m_members = std::make_shared<PagedStore>(std::move(options));
    bindPagedStore(*m_members, m_identity);
    connect(m_members.get(), &PagedStore::changed, this, &ChatGroupManagementListsViewModel::publishMembers);
}

void ChatGroupManagementListsViewModel::publishApplications()
{
    if (!isCurrent())
        return;
    update([this](ChatGroupManagementListsState &state) {
        publishManagedList(state.applications, *m_applications, m_applicationsLocal);
    });
}

void ChatGroupManagementListsViewModel::publishMembers()
{
    // Work of a previous session identity changes nothing.
    if (!isCurrent())
        return;
    update([this](ChatGroupManagementListsState &state) {
        publishManagedList(state.members, *m_members, m_membersLocal);
    });
}

// True while the identity is the one from construction, the session is authenticated and no
// termination barrier is up. Coroutines here ask again after an await, as each of the three may
// have changed by then.
bool ChatGroupManagementListsViewModel::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity
        && m_container.read(sessionStoreProvider).isAuthenticated()
        && !m_container.read(sessionTerminationBarrierProvider);
}

SessionIdentity ChatGroupManagementListsViewModel::sessionIdentity() const
{
    return m_container.read(sessionIdentityProvider);
}

ChatGroupMember ChatGroupManagementListsViewModel::shownMember(const ChatGroupMember &member) const
{
    return m_container.read(chatMemberProfileProvider(member));
}

// The owner's row gets no menu. Mute and remove do not depend on myRole, while promote and demote
// need an owner: an owner sees mute, demote and remove on an admin, and an admin sees mute and
// remove on a plain member. The entry values are the strings runMemberAction() compares with.
QList<ChatGroupMemberMenuEntry> ChatGroupManagementListsViewModel::menuFor(
    const ChatGroupMember &member, const QString &myRole)
{
    QList<ChatGroupMemberMenuEntry> entries;
    if (member.role == u"owner")
        return entries;
    const bool muted = member.isMuted();
    entries.append(
        { QStringLiteral("mute"), muted ? QStringLiteral("解除禁言") : QStringLiteral("禁言 24 小时"), muted });
    if (myRole == u"owner" && member.role == u"member")
        entries.append({ QStringLiteral("promote"), QStringLiteral("设为群管") });
    if (myRole == u"owner" && member.role == u"admin")
        entries.append({ QStringLiteral("demote"), QStringLiteral("取消群管") });
    entries.append({ QStringLiteral("remove"), QStringLiteral("移出社群") });
    return entries;
}

// Copies the current state, edits the copy and sets it whole. Since the copy is taken at the call,
// edits made by other coroutines during an await are kept.
void ChatGroupManagementListsViewModel::update(const std::function<void(ChatGroupManagementListsState &)> &change)
{
    ChatGroupManagementListsState next = state();
    change(next);
    setState(std::move(next));
}

// Without a toast hook, or with an empty message, nothing is shown.
void ChatGroupManagementListsViewModel::toast(const QString &message, ToastKind kind) const
{
    if (m_hooks.toast && !message.isEmpty())
        m_hooks.toast(message, kind);
}

void ChatGroupManagementListsViewModel::showActionError(const QString &message)
{
    toast(message);
}

void ChatGroupManagementListsViewModel::start()
{
    reload();
}

void ChatGroupManagementListsViewModel::reload()
{
    reloadApplications();
    reloadMembers();
}

void ChatGroupManagementListsViewModel::reloadApplications()
{
    // Reloading from the first page would undo the further pages or local edits that the flag
    // stands for.
    if (!m_applicationsLocal)
        fireAndForget(m_applications->reloadFirstPageSettled());
}

void ChatGroupManagementListsViewModel::reloadMembers()
{
    if (!m_membersLocal)
        fireAndForget(m_members->reloadFirstPageSettled());
}

void ChatGroupManagementListsViewModel::retryApplications()
{
    // The flag must go down first, or reloadApplications() below would skip the list.
    m_applicationsLocal = false;
    makeApplicationsStore();
    // Published before the request starts, so the new store's empty loading state replaces the
    // failure shown until now.
    publishApplications();
    reloadApplications();
}

void ChatGroupManagementListsViewModel::retryMembers()
{
    m_membersLocal = false;
    makeMembersStore();
    publishMembers();
    reloadMembers();
}

QCoro::Task<void> ChatGroupManagementListsViewModel::loadMoreApplications()
{
    return loadMoreOf(m_applications, QStringLiteral("加载更多申请失败"));
}

QCoro::Task<void> ChatGroupManagementListsViewModel::loadMoreMembers()
{
    return loadMoreOf(m_members, QStringLiteral("加载更多成员失败"));
}

// The store is held by value, so it survives a retry that replaces the member during the await.
// The flag to raise is chosen by comparing it with m_members.
QCoro::Task<void> ChatGroupManagementListsViewModel::loadMoreOf(std::shared_ptr<PagedStore> store, QString failedText)
{
    // Nothing to do while a page is loading, or when there is neither a next cursor nor a failed
    // page to ask for again.
    if (!store || store->loadingMore() || (!store->nextCursor() && !store->lastPageFailed()))
        co_return;
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    // Raised before the request, so that a reload arriving during the await already leaves the
    // list alone.
    if (store == m_members)
        m_membersLocal = true;
    else
        m_applicationsLocal = true;
    auto settling = store->lastPageFailed() ? store->retryMoreSettled() : store->moreSettled();
    co_await std::move(settling);
    // The outcome is read from the store after settling; a failed page also keeps hasMore true, so
    // the user can ask again.
    if (!self || !isCurrent() || !store->lastPageFailed())
        co_return;
    toast(managementFailureText(store->lastPageError(), failedText));
}

// Sends the decision under a fresh request id and touches the list only after the server accepted
// it. On any failure the row stays, and an ApiException also shows its message.
QCoro::Task<void> ChatGroupManagementListsViewModel::decideApplication(
    ChatGroupJoinApplication application, QString decision)
{
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    try {
        auto deciding = m_container.read(chatGroupRepositoryProvider)
                            ->decideJoinApplication(m_chatGroupId, application.id, decision, RequestIds::next());
        (void)co_await std::move(deciding);
    } catch (const ApiException &exception) {
        if (self)
            toast(exception.message());
        co_return;
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    // With this flag up, reload() below passes over the applications and fetches only the members,
    // where an approved applicant can now appear, unless that list is local too.
    m_applicationsLocal = true;
    m_applications->removeKey(managedApplicationKey(application));
    reload();
    if (m_hooks.reloadDetail)
        m_hooks.reloadDetail();
    // Any decision other than "approve" is worded as a rejection.
    toast(decision == u"approve" ? QStringLiteral("已通过申请") : QStringLiteral("已拒绝申请"), ToastKind::success);
}

// Sends the record through the store's change path, where managedMemberEdit() merges it into the
// row with the same user id. If no row has that id, no row changes.
void ChatGroupManagementListsViewModel::replaceMember(const ChatGroupMember &member)
{
    m_membersLocal = true;
    m_members->applyChange(EntityChange {
        kChatGroupMemberKind, managedMemberKey(member), EntityChange::kUpdated, QVariant::fromValue(member) });
}

QCoro::Task<void> ChatGroupManagementListsViewModel::runMenuChoice(
    ChatGroupMember member, QString value, SessionIdentity openedUnder)
{
    // openedUnder is the identity at the time the menu opened; a choice made after the session
    // changed is dropped.
    if (m_container.read(sessionIdentityProvider) != openedUnder)
        co_return;
    auto running = runMemberAction(std::move(member), std::move(value));
    co_await std::move(running);
}

// Runs one action per member at a time, with pendingMemberIds as the lock: a second choice for
// user 7 returns at once while the first runs, but user 8 can still be acted on. An unknown value
// takes and releases the lock without doing anything.
QCoro::Task<void> ChatGroupManagementListsViewModel::runMemberAction(ChatGroupMember member, QString value)
{
    if (!isCurrent() || state().pendingMemberIds.contains(member.userId))
        co_return;
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    // Copied because member is moved into the action below, while the id is needed again at the
    // end.
    const qint64 userId = member.userId;
    // Entered before the first await, so there is no gap in which a second call could pass the
    // check above.
    update([&](ChatGroupManagementListsState &state) { state.pendingMemberIds.insert(userId); });
    if (value == u"mute") {
        auto running = toggleMute(std::move(member));
        co_await std::move(running);
    } else if (value == u"promote" || value == u"demote") {
        auto running
            = updateRole(std::move(member), value == u"promote" ? QStringLiteral("admin") : QStringLiteral("member"));
        co_await std::move(running);
    } else if (value == u"remove") {
        auto running = removeMember(std::move(member));
        co_await std::move(running);
    }
    // Also reached when an action returns early, such as a removal that was not confirmed; an id
    // left in the set would block further actions on this member.
    if (self)
        update([&](ChatGroupManagementListsState &state) { state.pendingMemberIds.remove(userId); });
}

QCoro::Task<void> ChatGroupManagementListsViewModel::updateRole(ChatGroupMember member, QString role)
{
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    try {
        auto updating = m_container.read(chatGroupRepositoryProvider)->updateMemberRole(m_chatGroupId, member, role);
        const ChatGroupMember updated = co_await std::move(updating);
        if (!self || !isCurrent())
            co_return;
        // Shows the record the server returned, not the role asked for.
        replaceMember(updated);
        toast(role == u"admin" ? QStringLiteral("已设为群管") : QStringLiteral("已取消群管"), ToastKind::success);
    } catch (...) {
        if (self)
            toast(managementFailureText(std::current_exception(), QStringLiteral("成员身份更新失败")));
    }
}

QCoro::Task<void> ChatGroupManagementListsViewModel::toggleMute(ChatGroupMember member)
{
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    // Read before the request, since it decides both what is sent and which toast follows.
    const bool wasMuted = member.isMuted();
    std::optional<Instant> until;
    // An empty until lifts the mute; otherwise a mute set at 10:00 UTC ends at 10:00 UTC the next
    // day.
    if (!wasMuted)
        until = m_clock.now() + kMuteDuration;
    try {
        auto updating = m_container.read(chatGroupRepositoryProvider)->updateMemberMute(m_chatGroupId, member, until);
        const ChatGroupMember updated = co_await std::move(updating);
        if (!self || !isCurrent())
            co_return;
        replaceMember(updated);
        toast(wasMuted ? QStringLiteral("已解除禁言") : QStringLiteral("已禁言 24 小时"), ToastKind::success);
    } catch (...) {
        if (self && isCurrent())
            toast(managementFailureText(std::current_exception(), kMuteFailed));
    }
}

// Asks for confirmation, removes the member on the server, then drops the row and refreshes the
// group's membership. Without a confirmation hook nothing is removed.
QCoro::Task<void> ChatGroupManagementListsViewModel::removeMember(ChatGroupMember member)
{
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    if (!m_hooks.confirmRemoval)
        co_return;
    // A copy keeps the callable alive through the await, even if the hooks are replaced or the
    // view model is destroyed.
    const auto confirmRemoval = m_hooks.confirmRemoval;
    auto confirming = confirmRemoval(member);
    const bool confirmed = co_await std::move(confirming);
    if (!self || !confirmed || !isCurrent())
        co_return;
    // Taken before the request because the refresh at the end needs it; with no detail at hand the
    // removal is not sent.
    const std::optional<ChatGroupDetail> detail = m_hooks.currentDetail ? m_hooks.currentDetail() : std::nullopt;
    if (!detail)
        co_return;
    const std::shared_ptr<ChatGroupMembershipRefreshCoordinator> refresh
        = m_container.read(chatGroupMembershipRefreshProvider.notifier());
    try {
        auto removing = m_container.read(chatGroupRepositoryProvider)->removeMember(m_chatGroupId, member);
        (void)co_await std::move(removing);
        if (!self)
            co_return;
        if (isCurrent()) {
            // Raised before the row goes, so a later reload leaves the edited list as it is.
            m_membersLocal = true;
            m_members->removeKey(managedMemberKey(member));
            if (m_hooks.reloadDetail)
                m_hooks.reloadDetail();
            toast(QStringLiteral("已移出成员"), ToastKind::success);
        }
    } catch (...) {
        if (!self)
            co_return;
        if (isCurrent())
            toast(managementFailureText(std::current_exception(), kRemovalUnconfirmed));
    }
    // Also when the outcome is unknown: the group's lists follow the server.
    if (self && isCurrent())
        fireAndForget(refresh->refreshAfterMembershipChange(*detail));
}

QCoro::Task<void> ChatGroupManagementListsViewModel::openProfile(qint64 userId)
{
    // An unset routeIsCurrent hook counts as being on this screen; ids not above 0 open nothing.
    if (!isCurrent() || userId <= 0 || m_openingProfile || (m_hooks.routeIsCurrent && !m_hooks.routeIsCurrent()))
        co_return;
    m_openingProfile = true;
    // A missing push hook counts as a failed start, just like one that returns false.
    const bool started = m_hooks.push && m_hooks.push(AppRoutes::publicUserProfilePath(userId, true));
    // The message is shown only while this screen is still in front, so it does not appear over
    // another one.
    if (!started && isCurrent() && (!m_hooks.routeIsCurrent || m_hooks.routeIsCurrent()))
        toast(QStringLiteral("个人主页加载失败，请稍后重试"));
    // One profile navigation per frame.
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    // A zero timer fires when control returns to the event loop, so a second tap handled before
    // that finds the flag still up. With this as context, Qt drops the call if the view model is
    // destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_openingProfile = false;
    });
    co_return;
}
