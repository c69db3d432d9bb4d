#include "viewmodels/messages/chat_group_management_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/ordered_group_members.h"
#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_refresh_providers.h"
#include "utils/clock.h"
#include "utils/text.h"

#include <QPointer>

namespace {

const QString kLoadFailed = QStringLiteral("成员加载失败，请重试");
const QString kLoadMoreFailed = QStringLiteral("加载更多失败，请重试");

QString removalFailureText(std::exception_ptr error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &exception) {
        return exception.message();
    } catch (...) {
    }
    return fallback;
}

} // namespace

bool ChatGroupManagementState::isSelected(qint64 userId) const
{
    return std::any_of(
        selected.begin(), selected.end(), [userId](const ChatGroupMember &m) { return m.userId == userId; });
}

bool ChatGroupManagementState::canSubmit() const
{
    return current && !removing && !loading && !loadingMore && !loadError && canManage()
        && detail->memberCount > ChatGroupManagementViewModel::kMinimumMembers && !selected.isEmpty();
}

ChatGroupManagementViewModel::ChatGroupManagementViewModel(
    ProviderContainer &container, qint64 chatGroupId, Clock &clock, QObject *parent)
    : ScreenStateHolder(
        ChatGroupManagementState {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
    , m_chatGroupId(chatGroupId)
    , m_clock(clock)
    , m_identity(container.read(sessionIdentityProvider))
{
    m_searchTimer = m_clock.createTimer();
    connect(m_searchTimer.get(), &ClockTimer::timeout, this, [this] { fireAndForget(load(true)); });
}

ChatGroupManagementViewModel::~ChatGroupManagementViewModel()
{
    m_searchTimer->stop();
}

bool ChatGroupManagementViewModel::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity
        && m_container.read(sessionStoreProvider).isAuthenticated()
        && !m_container.read(sessionTerminationBarrierProvider);
}

bool ChatGroupManagementViewModel::canRemove(const ChatGroupMember &member, const ChatGroupDetail &detail) const
{
    if (!detail.canManageMembers() || member.status != u"active" || member.userId <= 0)
        return false;
    if (m_identity.userId && QString::number(member.userId) == *m_identity.userId)
        return false;
    return member.role == u"member" || (detail.role == u"owner" && member.role == u"admin");
}

void ChatGroupManagementViewModel::update(const std::function<void(ChatGroupManagementState &)> &change)
{
    ChatGroupManagementState next = state();
    change(next);
    setState(std::move(next));
}

bool ChatGroupManagementViewModel::stale(quint64 generation) const
{
    return generation != m_loadGeneration || !isCurrent();
}

std::optional<QString> ChatGroupManagementViewModel::roleFilter(const ChatGroupDetail &detail) const
{
    if (detail.role == u"admin")
        return QStringLiteral("member");
    return std::nullopt;
}

void ChatGroupManagementViewModel::start()
{
    fireAndForget(load());
}

void ChatGroupManagementViewModel::sessionChanged()
{
    if (!isCurrent())
        update([](ChatGroupManagementState &state) { state.current = false; });
}

QCoro::Task<void> ChatGroupManagementViewModel::load(bool keepSelection)
{
    if (!isCurrent())
        co_return;
    const QPointer<ChatGroupManagementViewModel> self(this);
    m_searchTimer->stop();
    const quint64 generation = ++m_loadGeneration;
    const QString keyword = Text::trim(m_searchText);
    m_seenCursors.clear();
    update([&](ChatGroupManagementState &state) {
        state.keyword = keyword;
        state.loading = true;
        state.loadingMore = false;
        state.loadError.reset();
        state.members.clear();
        state.hasMore = false;
        state.nextCursor.reset();
        if (!keepSelection)
            state.selected.clear();
    });
    try {
        auto fetching = m_container.read(chatGroupRepositoryProvider)->fetchDetail(m_chatGroupId);
        const ChatGroupDetail detail = co_await std::move(fetching);
        if (!self || stale(generation))
            co_return;
        update([&](ChatGroupManagementState &state) {
            state.detail = detail;
            state.selected.removeIf([&](const ChatGroupMember &member) { return !canRemove(member, detail); });
        });
        if (detail.canManageMembers()) {
            OrderedGroupMemberQuery query;
            if (!keyword.isEmpty())
                query.keyword = keyword;
            query.role = roleFilter(detail);
            auto reading = fetchOrderedGroupMembers(
                m_container.read(chatGroupRepositoryProvider), m_chatGroupId,
                [self, generation] { return self && !self->stale(generation); }, query);
            const CursorPage<ChatGroupMember> page = co_await std::move(reading);
            if (!self || stale(generation))
                co_return;
            if (!acceptPage(page, detail))
                update([](ChatGroupManagementState &state) { state.loadError = kLoadFailed; });
        }
    } catch (...) {
        if (!self || stale(generation))
            co_return;
        const QString text = removalFailureText(std::current_exception(), kLoadFailed);
        update([&](ChatGroupManagementState &state) { state.loadError = text; });
    }
    if (self && !stale(generation))
        update([](ChatGroupManagementState &state) { state.loading = false; });
}

QCoro::Task<void> ChatGroupManagementViewModel::loadMore()
{
    const ChatGroupManagementState &now = state();
    if (!isCurrent() || now.removing || now.loading || now.loadingMore || !now.hasMore || !now.canManage())
        co_return;
    const QPointer<ChatGroupManagementViewModel> self(this);
    const quint64 generation = m_loadGeneration;
    const ChatGroupDetail detail = *now.detail;
    OrderedGroupMemberQuery query;
    query.cursor = now.nextCursor;
    if (!now.keyword.isEmpty())
        query.keyword = now.keyword;
    query.role = roleFilter(detail);
    update([](ChatGroupManagementState &state) {
        state.loadingMore = true;
        state.loadError.reset();
    });
    try {
        auto reading = fetchOrderedGroupMembers(
            m_container.read(chatGroupRepositoryProvider), m_chatGroupId,
            [self, generation] { return self && !self->stale(generation); }, query);
        const CursorPage<ChatGroupMember> page = co_await std::move(reading);
        if (!self || stale(generation))
            co_return;
        if (!acceptPage(page, detail))
            update([](ChatGroupManagementState &state) { state.loadError = kLoadMoreFailed; });
    } catch (...) {
        if (!self || stale(generation))
            co_return;
        const QString text = removalFailureText(std::current_exception(), kLoadMoreFailed);
        update([&](ChatGroupManagementState &state) { state.loadError = text; });
    }
    if (self && !stale(generation))
        update([](ChatGroupManagementState &state) { state.loadingMore = false; });
}

bool ChatGroupManagementViewModel::acceptPage(const CursorPage<ChatGroupMember> &page, const ChatGroupDetail &detail)
{
    const QString cursor = page.nextCursor ? Text::trim(*page.nextCursor) : QString();
    if (page.hasMore && (cursor.isEmpty() || m_seenCursors.contains(cursor)))
        return false;
    update([&](ChatGroupManagementState &state) {
        for (const ChatGroupMember &member : page.items) {
            const auto same = [&](const ChatGroupMember &item) { return item.userId == member.userId; };
            const auto listed = std::find_if(state.members.begin(), state.members.end(), same);
            const auto ticked = std::find_if(state.selected.begin(), state.selected.end(), same);
            if (canRemove(member, detail)) {
                if (listed != state.members.end())
                    *listed = member;
                else
                    state.members.append(member);
                if (ticked != state.selected.end())
                    *ticked = member;
            } else {
                state.members.removeIf(same);
                state.selected.removeIf(same);
            }
        }
        state.hasMore = page.hasMore;
        state.nextCursor = cursor.isEmpty() ? std::nullopt : std::optional<QString>(cursor);
    });
    if (page.hasMore)
        m_seenCursors.insert(cursor);
    return true;
}

void ChatGroupManagementViewModel::search(const QString &text)
{
    m_searchText = text;
    m_searchTimer->stop();
    ++m_loadGeneration;
    update([](ChatGroupManagementState &state) { state.loading = true; });
    m_searchTimer->start(kSearchPause, true);
}

void ChatGroupManagementViewModel::toggle(const ChatGroupMember &member)
{
    const ChatGroupManagementState &now = state();
    if (!isCurrent() || now.removing || now.loading || !now.detail || !canRemove(member, *now.detail))
        return;
    update([&](ChatGroupManagementState &state) {
        if (state.isSelected(member.userId))
            state.selected.removeIf([&](const ChatGroupMember &item) { return item.userId == member.userId; });
        else
            state.selected.append(member);
    });
}

QCoro::Task<void> ChatGroupManagementViewModel::removeSelected()
{
    if (!isCurrent() || !state().canSubmit() || !m_hooks.confirmRemoval)
        co_return;
    const QPointer<ChatGroupManagementViewModel> self(this);
    const QList<ChatGroupMember> ticked = state().selected;
    update([](ChatGroupManagementState &state) { state.removing = true; });
    auto confirming = m_hooks.confirmRemoval(ticked);
    const bool confirmed = co_await std::move(confirming);
    if (!self)
        co_return;
    if (!confirmed || !isCurrent()) {
        update([](ChatGroupManagementState &state) { state.removing = false; });
        co_return;
    }
    update([](ChatGroupManagementState &state) { state.removalNotice.reset(); });
    const std::shared_ptr<ChatGroupRepository> repository = m_container.read(chatGroupRepositoryProvider);
    int removed = 0;
    std::optional<QString> stopText;
    std::optional<QString> failure;
    try {
        for (const ChatGroupMember &member : ticked) {
            if (!isCurrent())
                co_return;
            auto fetching = repository->fetchDetail(m_chatGroupId);
            const ChatGroupDetail detail = co_await std::move(fetching);
            if (!self || !isCurrent())
                co_return;
            update([&](ChatGroupManagementState &state) { state.detail = detail; });
            if (!canRemove(member, detail)) {
                stopText = kRightsChanged;
                break;
            }
            if (detail.memberCount <= kMinimumMembers) {
                stopText = kMinimumReached;
                break;
            }
            auto removing = repository->removeMember(m_chatGroupId, member);
            (void)co_await std::move(removing);
            if (!self || !isCurrent())
                co_return;
            ++removed;
        }
    } catch (...) {
        if (!self || !isCurrent())
            co_return;
        failure = removalFailureText(std::current_exception(), QStringLiteral("操作结果暂未确认"));
    }
    const QString count = QStringLiteral("已移出 ") + QString::number(removed) + QStringLiteral(" 位成员");
    QString notice = count;
    if (failure)
        notice = count + QStringLiteral("，后续操作已停止。") + *failure
            + QStringLiteral("；请刷新名单确认结果后重新选择");
    else if (stopText)
        notice = count + QStringLiteral("。") + *stopText;
    update([&](ChatGroupManagementState &state) { state.removalNotice = notice; });
    if (!isCurrent())
        co_return;
    if ((removed > 0 || failure) && state().detail)
        fireAndForget(m_container.read(chatGroupMembershipRefreshProvider.notifier())
                          ->refreshAfterMembershipChange(*state().detail));
    update([](ChatGroupManagementState &state) { state.removing = false; });
    fireAndForget(load());
}

QString ChatGroupManagementViewModel::confirmationText(
    const QList<ChatGroupMember> &members, const std::function<QString(const ChatGroupMember &)> &displayName)
{
    QStringList names;
    for (qsizetype i = 0; i < members.size() && i < 3; ++i)
        names.append(QStringLiteral("「") + displayName(members.at(i)) + QStringLiteral("」"));
    return QStringLiteral("确定将") + names.join(QStringLiteral("、"))
        + (members.size() > 3 ? QStringLiteral("等") : QString()) + QString::number(members.size())
        + QStringLiteral(" 位成员移出群聊吗？");
}
