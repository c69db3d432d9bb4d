/*
 * Drives a page that lists the members a viewer may remove from a group, lets several be ticked,
 * and removes them one by one. Each full load takes a new generation number and builds its own
 * paged store, whose pages come from fetchPage and reach the state through publishMembers. Work
 * that resumes under an older generation, or after the session has changed, drops its result. The
 * ticked members live in the state beside the list, so they can outlast a search that hides them.
 * The right to remove is checked by canRemove when records arrive, when a member is ticked and
 * again before each removal.
 */
#include "viewmodels/messages/chat_group_management_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/ordered_group_members.h"
#include "api/client/api_exception.h"
#include "async/cancelled_error.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_store_binding.h"
#include "utils/clock.h"
#include "utils/text.h"

#include <QPointer>

#include <algorithm>

namespace {

// An exception_ptr reveals its type only when rethrown, hence the throw and catch within one
// function. An ApiException supplies its own message; anything else gives the fallback, so no
// internal error text reaches the page.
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

// The order matters: canManage() is false without a detail, so memberCount is read only when there
// is one. With kMinimumMembers at 3, a group of 4 can submit and a group of 3 cannot.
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
    // The pause after typing ends in a load that keeps the selection, so members ticked under one
    // keyword stay ticked under the next.
    connect(m_searchTimer.get(), &ClockTimer::timeout, this, [this] { fireAndForget(load(true)); });
}

ChatGroupManagementViewModel::~ChatGroupManagementViewModel()
{
    m_searchTimer->stop();
}

// Compares the live session with the identity captured at construction. Coroutines ask again after
// an await, because the user may have switched accounts or begun signing out in the meantime.
bool ChatGroupManagementViewModel::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity
        && m_container.read(sessionStoreProvider).isAuthenticated()
        && !m_container.read(sessionTerminationBarrierProvider);
}

// Decides from the viewer's role in the given detail, not from the state, so callers can test a
// freshly fetched group. An owner may remove admins and members, an admin only members; a record
// with the role owner is refused for both, as is the viewer's own.
bool ChatGroupManagementViewModel::canRemove(const ChatGroupMember &member, const ChatGroupDetail &detail) const
{
    if (!detail.canManageMembers() || member.status != u"active" || member.userId <= 0)
        return false;
    if (m_identity.userId && QString::number(member.userId) == *m_identity.userId)
        return false;
    return member.role == u"member" || (detail.role == u"owner" && member.role == u"admin");
}

// Changes a copy and publishes it with one setState, so fields changed together in one call appear
// together.
void ChatGroupManagementViewModel::update(const std::function<void(ChatGroupManagementState &)> &change)
{
    ChatGroupManagementState next = state();
    change(next);
    setState(std::move(next));
}

// Both load and search raise m_loadGeneration, so a coroutine holding the earlier number learns
// here that it was overtaken.
bool ChatGroupManagementViewModel::stale(quint64 generation) const
{
    return generation != m_loadGeneration || !isCurrent();
}

// An admin can remove plain members only, so the server is asked for just those. For an owner no
// role is sent, and fetchPage sorts out the records that canRemove refuses.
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

// Only lowers the flag: a holder is tied to the identity it was made in, and no method here raises
// it again.
void ChatGroupManagementViewModel::sessionChanged()
{
    if (!isCurrent())
        update([](ChatGroupManagementState &state) { state.current = false; });
}

std::shared_ptr<PagedStore> ChatGroupManagementViewModel::makeMembersStore(quint64 generation, QString keyword)
{
    PagedStore::Options options;
    options.repeats = PagedStore::Repeats::LatestDecides;
    options.stuckCursor = PagedStore::StuckCursor::Refused;
    // Coroutines hold the store by shared pointer, so it may outlive this object; its callbacks
    // therefore go through a guarded pointer.
    const QPointer<ChatGroupManagementViewModel> self(this);
    // Generation and keyword are captured by value, so later pages of this store keep the keyword
    // of its first page even after the search text has changed.
    options.load = [self, generation, keyword](PageRequest request) -> QCoro::Task<PagedPage> {
        if (!self)
            throw CancelledError(QStringLiteral("management page closed"));
        return self->fetchPage(generation, keyword, std::move(request));
    };
    options.checkPage = [self](const PageRequest &, const PagedPage &page) {
        if (self)
            self->acceptSelection(page);
    };
    auto store = std::make_shared<PagedStore>(std::move(options));
    bindPagedStore(*store, m_identity);
    connect(store.get(), &PagedStore::changed, this, [this, generation] { publishMembers(generation); });
    return store;
}

// Serves both first and later pages. An overtaken request throws CancelledError instead of
// returning an empty page, which would look like a group without removable members.
QCoro::Task<PagedPage> ChatGroupManagementViewModel::fetchPage(quint64 generation, QString keyword, PageRequest request)
{
    const QPointer<ChatGroupManagementViewModel> self(this);
    const std::shared_ptr<ChatGroupRepository> repository = m_container.read(chatGroupRepositoryProvider);
    std::optional<ChatGroupDetail> detail = state().detail;
    // No cursor means the first page, which reads the group anew. Later pages use the detail
    // already in the state.
    if (!request.cursor) {
        auto fetching = repository->fetchDetail(m_chatGroupId);
        const ChatGroupDetail fetched = co_await std::move(fetching);
        if (!self || stale(generation))
            throw CancelledError(QStringLiteral("management load overtaken"));
        update([&](ChatGroupManagementState &state) {
            state.detail = fetched;
            // Ticked members are tested against the new detail here, since some may not appear on
            // any page of the current keyword and would otherwise keep a tick the viewer has lost
            // the right to.
            state.selected.removeIf([&](const ChatGroupMember &member) { return !canRemove(member, fetched); });
        });
        detail = fetched;
    }
    // A viewer who cannot manage members sees no list.
    if (!detail || !detail->canManageMembers())
        co_return PagedPage {};
    OrderedGroupMemberQuery query;
    query.cursor = request.cursor;
    if (!keyword.isEmpty())
        query.keyword = keyword;
    query.role = roleFilter(*detail);
    auto reading = fetchOrderedGroupMembers(
        repository, m_chatGroupId, [self, generation] { return self && !self->stale(generation); }, query);
    CursorPage<ChatGroupMember> page = co_await std::move(reading);
    if (!self || stale(generation))
        throw CancelledError(QStringLiteral("management load overtaken"));
    if (page.nextCursor)
        page.nextCursor = Text::trim(*page.nextCursor);
    PagedPage erased;
    for (const ChatGroupMember &member : page.items) {
        const QString key = QString::number(member.userId);
        // A record that may not be removed becomes a withdrawal under its user id instead of being
        // skipped. If user 7 was listed as a member and comes again as an admin, an admin viewer's
        // store then learns that 7 has to go, and acceptSelection unticks it.
        erased.items.append(
            canRemove(member, *detail) ? PagedItem { key, QVariant::fromValue(member) } : PagedItem::withdrawal(key));
    }
    // A page that claims more but brings no cursor gets an empty one instead of none. No cursor
    // would read as the end of the list; the empty one leaves the case to the stuckCursor option.
    if (page.hasMore)
        erased.nextCursor = page.nextCursor.value_or(QString());
    co_return erased;
}

// Matches by the store's key, the user id as text. Ticked members absent from the page are left
// alone, as a search may simply not show them.
void ChatGroupManagementViewModel::acceptSelection(const PagedPage &page)
{
    update([&](ChatGroupManagementState &state) {
        for (const PagedItem &item : page.items) {
            const auto same = [&](const ChatGroupMember &ticked) { return QString::number(ticked.userId) == item.key; };
            if (item.isWithdrawal()) {
                state.selected.removeIf(same);
            } else if (const auto ticked = std::find_if(state.selected.begin(), state.selected.end(), same);
                       ticked != state.selected.end()) {
                *ticked = *pagedValue<ChatGroupMember>(item.value);
            }
        }
    });
}

void ChatGroupManagementViewModel::publishMembers(quint64 generation)
{
    // search() drops the store at once, so a late change signal finds either no store or an older
    // generation.
    if (!m_members || stale(generation))
        return;
    const PagedStore &store = *m_members;
    update([&](ChatGroupManagementState &state) {
        state.members = pagedItems<ChatGroupMember>(store);
        // A failed next page is asked for again.
        state.hasMore = store.nextCursor().has_value() || store.loadingMore() || store.lastPageFailed();
        // While a further page runs or has failed, the last of the store's cursors is shown, the
        // one that page belongs to, so the state does not look like the end of the list.
        state.nextCursor = store.loadingMore() || store.lastPageFailed() ? store.cursors().back() : store.nextCursor();
    });
}

QCoro::Task<void> ChatGroupManagementViewModel::load(bool keepSelection)
{
    if (!isCurrent())
        co_return;
    const QPointer<ChatGroupManagementViewModel> self(this);
    // A search pause still running would start a second load just after this one.
    m_searchTimer->stop();
    // Taken before the state is cleared and the store is made, so anything still running for the
    // previous load is already stale.
    const quint64 generation = ++m_loadGeneration;
    const QString keyword = Text::trim(m_searchText);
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
    m_members = makeMembersStore(generation, keyword);
    // Own reference across the await: search() or another load may replace m_members while this
    // one waits.
    const std::shared_ptr<PagedStore> store = m_members;
    auto settling = store->reloadFirstPageSettled();
    co_await std::move(settling);
    // Leaves the loading flag as it is, because it now belongs to the search or load that took
    // over.
    if (!self || stale(generation))
        co_return;
    if (store->firstPageFailed()) {
        const QString text = removalFailureText(store->firstPageError(), QStringLiteral("成员加载失败，请重试"));
        update([&](ChatGroupManagementState &state) { state.loadError = text; });
    }
    update([](ChatGroupManagementState &state) { state.loading = false; });
}

// Continues the store of the load in force and takes no new generation, so the pages already shown
// stay valid. The guards admit one further page at a time and none during a removal run.
QCoro::Task<void> ChatGroupManagementViewModel::loadMore()
{
    const ChatGroupManagementState &now = state();
    if (!isCurrent() || now.removing || now.loading || now.loadingMore || !now.hasMore || !now.canManage()
        || !m_members)
        co_return;
    const QPointer<ChatGroupManagementViewModel> self(this);
    const quint64 generation = m_loadGeneration;
    const std::shared_ptr<PagedStore> store = m_members;
    update([](ChatGroupManagementState &state) {
        state.loadingMore = true;
        state.loadError.reset();
    });
    // A failed page has to be retried as such; otherwise the next one is requested.
    auto settling = store->lastPageFailed() ? store->retryMoreSettled() : store->moreSettled();
    co_await std::move(settling);
    if (!self || stale(generation))
        co_return;
    if (store->lastPageFailed()) {
        const QString text = removalFailureText(store->lastPageError(), QStringLiteral("加载更多失败，请重试"));
        update([&](ChatGroupManagementState &state) { state.loadError = text; });
    }
    update([](ChatGroupManagementState &state) { state.loadingMore = false; });
}

// Voids the old results right away, not when the pause ends. With kSearchPause at 300 ms,
// keystrokes at 0, 100 and 200 ms restart the timer each time and lead to one load at 500 ms.
// Until then the loading flag blocks ticking, submitting and further pages.
void ChatGroupManagementViewModel::search(const QString &text)
{
    m_searchText = text;
    m_searchTimer->stop();
    ++m_loadGeneration;
    // What loads for the old text is void.
    m_members.reset();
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

// Works on a copy of the ticked members, taken before the confirmation, so exactly the members
// shown to the user are removed. The removing flag goes up before the dialog opens and blocks
// ticking, paging and a second run.
QCoro::Task<void> ChatGroupManagementViewModel::removeSelected()
{
    if (!isCurrent() || !state().canSubmit() || !m_hooks.confirmRemoval)
        co_return;
    const QPointer<ChatGroupManagementViewModel> self(this);
    const QList<ChatGroupMember> ticked = state().selected;
    update([](ChatGroupManagementState &state) { state.removing = true; });
    // A copy, so the callable stays alive during the await even if the hooks are replaced or this
    // object is destroyed.
    const auto confirmRemoval = m_hooks.confirmRemoval;
    auto confirming = confirmRemoval(ticked);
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
            // Read anew for each member, because rights and head count may change during the run.
            // With 5 people and 3 ticked, the removals go ahead at 5 and 4; the third read gives
            // 3, so the run stops with 2 removed.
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
        // One failure ends the whole run. Members removed before it stay counted in the notice.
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
    // A failure also triggers the refresh, even with nothing counted: the request may have taken
    // effect although its answer was lost.
    if ((removed > 0 || failure) && state().detail)
        fireAndForget(m_container.read(chatGroupMembershipRefreshProvider.notifier())
                          ->refreshAfterMembershipChange(*state().detail));
    update([](ChatGroupManagementState &state) { state.removing = false; });
    // A full load without keepSelection clears the ticks and reads the group again; it leaves
    // removalNotice alone, so the outcome stays visible.
    fireAndForget(load());
}

// Names at most three members and then gives the total. Two members A and B read 「A」、「B」2 位成员;
// with five, the first three names are followed by 等5 位成员.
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
