#include "viewmodels/messages/chat_group_management_lists_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/ordered_group_members.h"
#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "platform/http/request_ids.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_refresh_providers.h"
#include "utils/clock.h"
#include "viewmodels/messages/chat_member_profile_provider.h"

#include <QPointer>
#include <QTimer>

namespace {

constexpr std::chrono::seconds kMuteDuration { 86400 };

// The message of an ApiException, else fallback (empty: none).
QString managementFailureText(std::exception_ptr error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        return exception.message();
    } catch (...) {
    }
    return fallback;
}

// Every user id keeps the place of its first appearance and the record of its last.
QList<ChatGroupMember> mergeMembersByUser(const QList<ChatGroupMember> &shown, const QList<ChatGroupMember> &added)
{
    QList<ChatGroupMember> merged = shown;
    QHash<qint64, qsizetype> rowOf;
    for (qsizetype row = 0; row < merged.size(); ++row)
        rowOf.insert(merged.at(row).userId, row);
    for (const ChatGroupMember &member : added) {
        const auto found = rowOf.constFind(member.userId);
        if (found != rowOf.constEnd()) {
            merged[*found] = member;
        } else {
            rowOf.insert(member.userId, merged.size());
            merged.append(member);
        }
    }
    return merged;
}

} // namespace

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
}

ChatGroupManagementListsViewModel::~ChatGroupManagementListsViewModel() = default;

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

void ChatGroupManagementListsViewModel::update(const std::function<void(ChatGroupManagementListsState &)> &change)
{
    ChatGroupManagementListsState next = state();
    change(next);
    setState(std::move(next));
}

void ChatGroupManagementListsViewModel::toast(const QString &message) const
{
    if (m_hooks.toast && !message.isEmpty())
        m_hooks.toast(message);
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
    fireAndForget(loadApplications(++m_applicationTicket));
    fireAndForget(loadMembers(++m_memberTicket));
}

void ChatGroupManagementListsViewModel::retryApplications()
{
    m_applicationPaging = {};
    update([](ChatGroupManagementListsState &state) { state.applications = {}; });
    fireAndForget(loadApplications(++m_applicationTicket));
}

void ChatGroupManagementListsViewModel::retryMembers()
{
    m_memberPaging = {};
    update([](ChatGroupManagementListsState &state) { state.members = {}; });
    fireAndForget(loadMembers(++m_memberTicket));
}

QCoro::Task<void> ChatGroupManagementListsViewModel::loadApplications(quint64 ticket)
{
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    std::optional<CursorPage<ChatGroupJoinApplication>> page;
    try {
        auto fetching = m_container.read(chatGroupRepositoryProvider)
                            ->fetchJoinApplications(m_chatGroupId, QStringLiteral("pending"));
        page = co_await std::move(fetching);
    } catch (...) {
    }
    if (!self || ticket != m_applicationTicket || !isCurrent())
        co_return;
    if (page)
        m_applicationPage = *page;
    const bool local = m_applicationPaging.local;
    update([&](ChatGroupManagementListsState &state) {
        auto &list = state.applications;
        list.loading = false;
        // A reload that fails keeps what it showed.
        list.failed = !page && !local && list.items.isEmpty();
        if (page && !local) {
            list.items = page->items;
            list.hasMore = page->hasMore;
        }
    });
}

QCoro::Task<void> ChatGroupManagementListsViewModel::loadMembers(quint64 ticket)
{
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    std::optional<CursorPage<ChatGroupMember>> page;
    try {
        auto fetching = fetchOrderedGroupMembers(
            m_container.read(chatGroupRepositoryProvider), m_chatGroupId, [self] { return self && self->isCurrent(); });
        page = co_await std::move(fetching);
    } catch (...) {
    }
    if (!self || ticket != m_memberTicket || !isCurrent())
        co_return;
    if (page)
        m_memberPage = *page;
    const bool local = m_memberPaging.local;
    update([&](ChatGroupManagementListsState &state) {
        auto &list = state.members;
        list.loading = false;
        list.failed = !page && !local && list.items.isEmpty();
        if (page && !local) {
            list.items = page->items;
            list.hasMore = page->hasMore;
        }
    });
}

QCoro::Task<void> ChatGroupManagementListsViewModel::loadMoreApplications()
{
    if (state().applications.loadingMore)
        co_return;
    Paging &paging = m_applicationPaging;
    const std::optional<QString> cursor = paging.local ? paging.nextCursor : m_applicationPage.nextCursor;
    const bool hasMore = paging.local ? paging.hasMore : m_applicationPage.hasMore;
    if (!hasMore || !cursor || cursor->isEmpty())
        co_return;
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    paging = Paging { cursor, hasMore, true };
    update([](ChatGroupManagementListsState &state) { state.applications.loadingMore = true; });
    try {
        auto fetching = m_container.read(chatGroupRepositoryProvider)
                            ->fetchJoinApplications(m_chatGroupId, QStringLiteral("pending"), cursor);
        const CursorPage<ChatGroupJoinApplication> page = co_await std::move(fetching);
        if (!self)
            co_return;
        m_applicationPaging.nextCursor = page.nextCursor;
        m_applicationPaging.hasMore = page.hasMore;
        update([&](ChatGroupManagementListsState &state) {
            state.applications.items.append(page.items);
            state.applications.hasMore = page.hasMore;
        });
    } catch (...) {
        if (!self)
            co_return;
        toast(managementFailureText(std::current_exception(), QStringLiteral("加载更多申请失败")));
    }
    update([](ChatGroupManagementListsState &state) { state.applications.loadingMore = false; });
}

QCoro::Task<void> ChatGroupManagementListsViewModel::loadMoreMembers()
{
    if (state().members.loadingMore)
        co_return;
    Paging &paging = m_memberPaging;
    const std::optional<QString> cursor = paging.local ? paging.nextCursor : m_memberPage.nextCursor;
    const bool hasMore = paging.local ? paging.hasMore : m_memberPage.hasMore;
    if (!hasMore || !cursor || cursor->isEmpty())
        co_return;
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    paging = Paging { cursor, hasMore, true };
    update([](ChatGroupManagementListsState &state) { state.members.loadingMore = true; });
    try {
        OrderedGroupMemberQuery query;
        query.cursor = cursor;
        auto fetching = fetchOrderedGroupMembers(
            m_container.read(chatGroupRepositoryProvider), m_chatGroupId, [self] { return self && self->isCurrent(); },
            query);
        const CursorPage<ChatGroupMember> page = co_await std::move(fetching);
        if (!self || !isCurrent())
            co_return;
        m_memberPaging.nextCursor = page.nextCursor;
        m_memberPaging.hasMore = page.hasMore;
        update([&](ChatGroupManagementListsState &state) {
            state.members.items = mergeMembersByUser(state.members.items, page.items);
            state.members.hasMore = page.hasMore;
        });
    } catch (...) {
        if (!self || !isCurrent())
            co_return;
        toast(managementFailureText(std::current_exception(), QStringLiteral("加载更多成员失败")));
    }
    update([](ChatGroupManagementListsState &state) { state.members.loadingMore = false; });
}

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
    m_applicationPaging.local = true;
    if (!m_applicationPaging.nextCursor && !m_applicationPaging.hasMore) {
        m_applicationPaging.nextCursor = m_applicationPage.nextCursor;
        m_applicationPaging.hasMore = m_applicationPage.hasMore;
    }
    update([&](ChatGroupManagementListsState &state) {
        state.applications.items.removeIf(
            [&](const ChatGroupJoinApplication &item) { return item.id == application.id; });
    });
    reload();
    if (m_hooks.reloadDetail)
        m_hooks.reloadDetail();
    toast(decision == u"approve" ? QStringLiteral("已通过申请") : QStringLiteral("已拒绝申请"));
}

void ChatGroupManagementListsViewModel::makeMembersLocal()
{
    if (m_memberPaging.local)
        return;
    m_memberPaging = Paging { m_memberPage.nextCursor, m_memberPage.hasMore, true };
}

void ChatGroupManagementListsViewModel::replaceMember(const ChatGroupMember &member)
{
    makeMembersLocal();
    update([&](ChatGroupManagementListsState &state) {
        for (ChatGroupMember &item : state.members.items) {
            if (item.userId == member.userId)
                item = item.mergeState(member);
        }
    });
}

QCoro::Task<void> ChatGroupManagementListsViewModel::runMenuChoice(
    ChatGroupMember member, QString value, SessionIdentity openedUnder)
{
    if (m_container.read(sessionIdentityProvider) != openedUnder)
        co_return;
    auto running = runMemberAction(std::move(member), std::move(value));
    co_await std::move(running);
}

QCoro::Task<void> ChatGroupManagementListsViewModel::runMemberAction(ChatGroupMember member, QString value)
{
    if (!isCurrent() || state().pendingMemberIds.contains(member.userId))
        co_return;
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    const qint64 userId = member.userId;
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
        replaceMember(updated);
        fireAndForget(loadMembers(++m_memberTicket));
        toast(role == u"admin" ? QStringLiteral("已设为群管") : QStringLiteral("已取消群管"));
    } catch (...) {
        if (self)
            toast(managementFailureText(std::current_exception(), QStringLiteral("成员身份更新失败")));
    }
}

QCoro::Task<void> ChatGroupManagementListsViewModel::toggleMute(ChatGroupMember member)
{
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    const bool wasMuted = member.isMuted();
    std::optional<Instant> until;
    if (!wasMuted)
        until = m_clock.now() + kMuteDuration;
    try {
        auto updating = m_container.read(chatGroupRepositoryProvider)->updateMemberMute(m_chatGroupId, member, until);
        const ChatGroupMember updated = co_await std::move(updating);
        if (!self || !isCurrent())
            co_return;
        replaceMember(updated);
        fireAndForget(loadMembers(++m_memberTicket));
        toast(wasMuted ? QStringLiteral("已解除禁言") : QStringLiteral("已禁言 24 小时"));
    } catch (...) {
        if (self && isCurrent())
            toast(managementFailureText(std::current_exception(), kMuteFailed));
    }
}

QCoro::Task<void> ChatGroupManagementListsViewModel::removeMember(ChatGroupMember member)
{
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    if (!m_hooks.confirmRemoval)
        co_return;
    auto confirming = m_hooks.confirmRemoval(member);
    const bool confirmed = co_await std::move(confirming);
    if (!self || !confirmed || !isCurrent())
        co_return;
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
            makeMembersLocal();
            update([&](ChatGroupManagementListsState &state) {
                state.members.items.removeIf([&](const ChatGroupMember &item) { return item.userId == member.userId; });
            });
            fireAndForget(loadMembers(++m_memberTicket));
            if (m_hooks.reloadDetail)
                m_hooks.reloadDetail();
            toast(QStringLiteral("已移出成员"));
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
    if (!isCurrent() || userId <= 0 || m_openingProfile || (m_hooks.routeIsCurrent && !m_hooks.routeIsCurrent()))
        co_return;
    m_openingProfile = true;
    const bool started = m_hooks.push && m_hooks.push(AppRoutes::publicUserProfilePath(userId, true));
    if (!started && isCurrent() && (!m_hooks.routeIsCurrent || m_hooks.routeIsCurrent()))
        toast(QStringLiteral("个人主页加载失败，请稍后重试"));
    // One profile navigation per frame.
    const QPointer<ChatGroupManagementListsViewModel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_openingProfile = false;
    });
    co_return;
}
