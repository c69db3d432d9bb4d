/*
 * Loads the read or unread members of one message and publishes them with the message's receipt as
 * one view state. Public calls end in load(), which starts runLoad() or, while one is running,
 * queues a single reset. runLoad() drives the PagedStore, whose loader fetches pages through
 * guarded(), and then copies the store's rows into the state. The generation number ties these
 * together: a result is used only while its number is still the newest. Counts take another path,
 * arriving through GroupReadState and onReadStateChanged().
 */
#include "viewmodels/messages/group_read_members_controller.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "async/timeout_error.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "utils/client_error.h"
#include "utils/clock.h"
#include "utils/json_format_error.h"
#include "utils/text.h"
#include "viewmodels/messages/group_read_state.h"

#include <memory>

namespace {

// guarded() keeps its result in a std::optional, which can't hold void, so the refresh is given a
// bool to return.
QCoro::Task<bool> groupReadCountRefreshDone(std::function<QCoro::Task<void>()> refresh)
{
    auto running = refresh();
    co_await std::move(running);
    co_return true;
}

// A page answered for a load that is no longer the newest, or for a conversation no longer usable: the load stops
// there without a failure of its own.
ClientError groupReadLoadStopped()
{
    return ClientError::chat(ClientError::Kind::State, QStringLiteral("group read members load stopped"));
}

} // namespace

// Shared by the controller and one store's loader. Each store gets its own, so a load still
// running on a replaced store can't disturb the new list's cursors.
struct GroupReadMembersController::Paging {
    bool read = true;
    // The load whose pages the loader hands on; the pages of any other stop it.
    quint64 generation = 0;
    // The cursors the running load used so far (a reset starts from none).
    QSet<QString> seen;
};

GroupReadMembersController::GroupReadMembersController(
    QString messageId, GroupReadState *readState, Sources sources, Clock &clock)
    : ScreenStateHolder<GroupReadMembersViewState>(GroupReadMembersViewState {})
    , m_messageId(std::move(messageId))
    , m_readState(readState)
    , m_sources(std::move(sources))
    , m_clock(clock)
{
    GroupReadMembersViewState initial;
    initial.receipt = receiptFromState();
    publish(std::move(initial));
    if (m_readState)
        connect(m_readState, &StateHolderBase::stateChanged, this, &GroupReadMembersController::onReadStateChanged);
    // Prepares the read list's store without loading it; start() asks for the first page.
    replaceStore(true);
}

void GroupReadMembersController::replaceStore(bool read)
{
    // The other list's store goes once the load that runs on it (if any) has had its answer.
    m_paging = std::make_shared<Paging>();
    m_paging->read = read;
    // Cursors belong to one list. If they were kept, a cursor of the new list could be mistaken
    // for a repeated one.
    m_seenCursors.clear();
    const QPointer<GroupReadMembersController> self(this);
    PagedStore::Options options;
    // The same member on a later page keeps the place of its first arrival with the later data.
    options.repeats = PagedStore::Repeats::LatestContent;
    options.load = [self, paging = m_paging](PageRequest request) -> QCoro::Task<PagedPage> {
        if (!self)
            throw groupReadLoadStopped();
        const QString cursor = request.cursor.value_or(QString());
        // Taken before the wait and compared after it, which shows whether a newer load began in
        // between.
        const quint64 generation = paging->generation;
        // Copied into the coroutine because the controller, and m_sources with it, may be gone
        // before the call ends.
        const auto loadPage = self->m_sources.loadPage;
        // At the time limit the list shows as failed straight away, although the coroutine goes on
        // waiting for the call.
        auto loading = self->guarded<ImGroupReadMemberPage>(loadPage(paging->read, cursor), [self] {
            GroupReadMembersViewState next = self->state();
            next.failed = true;
            next.loading = false;
            self->publish(std::move(next));
        });
        const ImGroupReadMemberPage answer = co_await std::move(loading);
        if (!self || generation != self->m_generation || generation != paging->generation || !self->m_sources.isActive())
            throw groupReadLoadStopped();
        // An unfinished page must lead to a new cursor, or paging would loop. With cursors empty,
        // a, b used in turn, an answer to b that names a again is rejected because a is in seen. A
        // finished page's nextSeq is ignored.
        if (!answer.isFinished
            && (Text::isBlank(answer.nextSeq) || answer.nextSeq == cursor || paging->seen.contains(answer.nextSeq)))
            throw JsonFormatError("分页游标未前进");
        paging->seen.insert(cursor);
        PagedPage page;
        page.items.reserve(answer.members.size());
        for (const ImGroupReadMember &member : answer.members)
            page.items.append(PagedItem { member.userId, QVariant::fromValue(member) });
        // Leaving the cursor unset is what marks the end of the list; runLoad() turns it into
        // finished.
        if (!answer.isFinished)
            page.nextCursor = answer.nextSeq;
        co_return page;
    };
    m_store = std::make_shared<PagedStore>(std::move(options));
}

GroupReadMembersController::~GroupReadMembersController()
{
    dispose();
}

void GroupReadMembersController::start()
{
    load(true, false);
}

void GroupReadMembersController::showList(bool read)
{
    if (m_disposed || state().showRead == read)
        return;
    GroupReadMembersViewState next = state();
    next.showRead = read;
    next.members.clear();
    next.finished = false;
    next.listOutdated = false;
    next.loading = true;
    // Done before the publish so that a view reacting to the new state already gets the new store
    // from store().
    replaceStore(read);
    publish(std::move(next));
    load(true, false);
}

bool GroupReadMembersController::canLoadMore() const
{
    // A failed list blocks this too: after an error the next page is asked for through retry(),
    // not by further scrolling.
    const GroupReadMembersViewState &now = state();
    return !m_disposed && !now.loading && !m_busy && !now.failed && !now.finished && now.pendingChatCalls == 0
        && m_sources.isActive();
}

void GroupReadMembersController::loadMore()
{
    if (canLoadMore())
        load(false, false);
}

void GroupReadMembersController::retry()
{
    // Repeats the last load with its own flags, so a failed next page is asked for again without
    // reloading the list. While a load runs it becomes a reset, since load() drops a next-page
    // request then.
    load(m_lastReset || m_busy, m_lastCountRefresh);
}

void GroupReadMembersController::refresh()
{
    load(true, true);
}

void GroupReadMembersController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Makes the running load's number stale, so its pages and rows are discarded when they arrive;
    // m_disposed keeps new loads from starting.
    ++m_generation;
    if (m_readState)
        disconnect(m_readState, nullptr, this, nullptr);
}

std::optional<ImGroupReadReceipt> GroupReadMembersController::receiptFromState() const
{
    if (!m_readState)
        return std::nullopt;
    const auto found = m_readState->state().constFind(m_messageId);
    if (found == m_readState->state().constEnd())
        return std::nullopt;
    return *found;
}

void GroupReadMembersController::onReadStateChanged()
{
    const std::optional<ImGroupReadReceipt> receipt = receiptFromState();
    // The read state covers many messages, so most of its changes may concern others; an equal
    // receipt means this one didn't change.
    if (receipt == state().receipt)
        return;
    GroupReadMembersViewState next = state();
    next.receipt = receipt;
    // The members were fetched under the old counts and may no longer match them. A reset during
    // which the receipt stays the same clears this.
    next.listOutdated = true;
    publish(std::move(next));
}

void GroupReadMembersController::publish(GroupReadMembersViewState next)
{
    // Worked out again on each publish, so a value carried over in a copied state is not relied
    // on. An empty isActive counts as inactive.
    next.active = m_sources.isActive && m_sources.isActive();
    setState(std::move(next));
}

void GroupReadMembersController::load(bool reset, bool refreshCounts)
{
    if (m_disposed || state().pendingChatCalls >= 1)
        return;
    if (!m_sources.isActive()) {
        publish(state()); // shows the closed-conversation text
        return;
    }
    GroupReadMembersViewState next = state();
    // One load runs at a time. A next-page request is dropped, while resets merge into one: a list
    // change followed by a refresh leaves a single queued reset that also reloads the counts.
    if (m_busy) {
        if (!reset)
            return;
        m_queuedReset = true;
        m_queuedCountRefresh = m_queuedCountRefresh || refreshCounts;
        ++m_generation; // the running load drops its results
        next.loading = true;
        publish(std::move(next));
        return;
    }
    if (!reset && next.finished)
        return;
    m_busy = true;
    const quint64 generation = ++m_generation;
    next.loading = true;
    next.failed = false;
    m_lastReset = reset;
    m_lastCountRefresh = refreshCounts;
    publish(std::move(next));
    // The handler is empty because load failures are reported through failed and countsFailed in
    // the state.
    fireAndForget(runLoad(generation, reset, refreshCounts), [](std::exception_ptr) {});
}

// Awaits a call under a time limit without cancelling it. For a call that takes 20 s,
// pendingChatCalls rises from 0 to 1 at 15 s, which blocks new loads, and falls back at 20 s; the
// answer is then dropped and TimeoutError thrown.
template<typename T> QCoro::Task<T> GroupReadMembersController::guarded(QCoro::Task<T> call, std::function<void()> late)
{
    const QPointer<GroupReadMembersController> self(this);
    auto wentLate = std::make_shared<bool>(false);
    std::unique_ptr<ClockTimer> timer = m_clock.createTimer();
    // The timer is its own context and lives in this coroutine's frame, so the connection ends
    // with the wait.
    QObject::connect(timer.get(), &ClockTimer::timeout, timer.get(), [self, wentLate, late] {
        if (!self)
            return;
        *wentLate = true;
        GroupReadMembersViewState next = self->state();
        ++next.pendingChatCalls;
        self->publish(std::move(next));
        if (!self->m_disposed && late)
            late();
    });
    timer->start(kChatCallLimit, true);
    // The error is held back so that the timer is stopped and the pending count lowered before it
    // goes on to the caller.
    std::exception_ptr error;
    std::optional<T> value;
    try {
        value.emplace(co_await std::move(call));
    } catch (...) {
        error = std::current_exception();
    }
    timer->stop();
    if (*wentLate) {
        if (self) {
            GroupReadMembersViewState next = self->state();
            next.pendingChatCalls = qMax(0, next.pendingChatCalls - 1);
            self->publish(std::move(next));
        }
        if (error)
            std::rethrow_exception(error);
        throw TimeoutError(kChatCallLimit, QStringLiteral("请求超时"));
    }
    if (error)
        std::rethrow_exception(error);
    co_return std::move(*value);
}

// Failures end here as countsFailed and don't reach runLoad(), so a failed count refresh leaves
// the member list's result alone.
QCoro::Task<void> GroupReadMembersController::runCountRefresh(quint64 generation)
{
    const QPointer<GroupReadMembersController> self(this);
    try {
        auto refreshing = guarded<bool>(groupReadCountRefreshDone(m_sources.refreshCounts), [this] {
                GroupReadMembersViewState next = state();
                next.countsFailed = true;
                next.loading = false;
                publish(std::move(next));
            });
        (void)co_await std::move(refreshing);
    } catch (...) {
        // A refresh that belongs to a superseded load must not mark the newer one's counts as
        // failed.
        if (self && generation == m_generation && m_sources.isActive()) {
            GroupReadMembersViewState next = state();
            next.countsFailed = true;
            publish(std::move(next));
        }
    }
}

QCoro::Task<void> GroupReadMembersController::runLoad(quint64 generation, bool reset, bool refreshCounts)
{
    const QPointer<GroupReadMembersController> self(this);
    // Local copies keep this load on the store it began with, even if showList() replaces the
    // members during a wait.
    const std::shared_ptr<PagedStore> store = m_store;
    const std::shared_ptr<Paging> paging = m_paging;
    paging->generation = generation;
    // A working copy: it goes back to m_seenCursors only on success, so a failed reload leaves the
    // cursors of the list still shown untouched.
    paging->seen = reset ? QSet<QString> {} : m_seenCursors;

    Completer<void> counts;
    if (refreshCounts) {
        GroupReadMembersViewState next = state();
        next.countsFailed = false;
        publish(std::move(next));
        // Runs alongside the member pages; the wait for it comes at the end. Without a refresh the
        // completer is finished at once, so that wait works for both cases.
        counts.completeFrom(runCountRefresh(generation));
    } else {
        counts.complete();
    }
    // Kept to detect counts that move while the pages load. If the read count goes from 3 to 4
    // meanwhile, the list stays marked as outdated, as its pages may be older than the change.
    const std::optional<ImGroupReadReceipt> receiptAtStart = state().receipt;

    // A reset reloads the pages shown into the store's staging area (the list shown stays until they are all in);
    // otherwise the next page joins them.
    bool succeeded = false;
    if (reset) {
        auto reloading = store->reloadOpenPages();
        succeeded = co_await std::move(reloading) == PagedStore::StagedReload::Swapped;
    } else {
        // The retry of a next page that failed asks for that page again.
        auto opening = store->lastPageFailed() ? store->retryMoreSettled() : store->moreSettled();
        co_await std::move(opening);
        succeeded = !store->lastPageFailed();
    }
    if (!self)
        co_return;
    // Another list took the store's place meanwhile: that list's own load follows.
    const bool current = store == m_store && generation == m_generation && m_sources.isActive();
    if (current && succeeded) {
        m_seenCursors = paging->seen;
        GroupReadMembersViewState next = state();
        // Rebuilt from the whole store and not appended to, because a later page can update the
        // row of a member already shown.
        next.members.clear();
        next.members.reserve(store->count());
        for (const PagedItem &row : store->items()) {
            if (const ImGroupReadMember *member = pagedValue<ImGroupReadMember>(row.value))
                next.members.append(*member);
        }
        next.finished = !store->nextCursor().has_value();
        if (reset && next.receipt == receiptAtStart)
            next.listOutdated = false;
        publish(std::move(next));
    } else if (current) {
        GroupReadMembersViewState next = state();
        next.failed = true;
        publish(std::move(next));
    }

    auto countsDone = counts.future();
    // m_busy stays set until the counts are done too, so a queued reset can't start beside a
    // running count refresh.
    co_await std::move(countsDone);
    if (!self)
        co_return;
    m_busy = false;
    GroupReadMembersViewState next = state();
    // If a reset was queued meanwhile, the number has moved on and loading stays true, so the view
    // doesn't flicker between the two loads.
    if (generation == m_generation)
        next.loading = false;
    publish(std::move(next));
    if (m_queuedReset && !m_disposed && m_sources.isActive()) {
        const bool queuedCounts = m_queuedCountRefresh;
        // Both flags are cleared before load() so that requests made during the new load can queue
        // again.
        m_queuedReset = false;
        m_queuedCountRefresh = false;
        load(true, queuedCounts);
    }
}
