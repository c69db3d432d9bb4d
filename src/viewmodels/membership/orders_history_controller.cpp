/*
 * Keeps a filtered, paged order history: a PagedStore holds the rows, and the state carries a copy
 * of them with loading flags and errors. First and next pages go through the store, whose load
 * callback sends the request, while refreshViewedOrder() reads one order and feeds it to the store
 * as a change. These reads share a generation number, raised by refreshes, applied order updates
 * and denials, and a result with an older number is dropped. recoverReadAccess() runs the owner's
 * recovery action and then repeats the read that failed.
 */
#include "viewmodels/membership/orders_history_controller.h"

#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_purchase_repository.h"
#include "async/fire_and_forget.h"
#include "providers/changes/entity_change.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"

#include <QPointer>

#include <stdexcept>

namespace {

// A page that came back after a later first-page read or a reset of the list: it never reaches the rows.
struct OrdersPageOvertaken final : std::runtime_error {
    OrdersPageOvertaken()
        : std::runtime_error("an order page was overtaken")
    {
    }
};

// Copies the failure into holder, because the caught reference must not be used after its handler.
// The returned pointer aims into holder and lasts only as long as the caller keeps that; any other
// exception type gives null and an empty holder. The error itself must not be null.
const ApiException *ordersApiFailure(const std::exception_ptr &error, std::optional<ApiException> &holder)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        holder.emplace(failure);
    } catch (...) {
        holder.reset();
    }
    return holder ? &*holder : nullptr;
}

QString orderHistoryKey(const MembershipPurchaseOrder &order)
{
    return order.orderId;
}

} // namespace

// A list failure hides a next-page failure, which hides those of single orders. Of the latter the
// last entry is the newest, as recordOrderError() appends.
std::optional<QString> OrdersHistoryState::message() const
{
    if (listErrorMessage)
        return listErrorMessage;
    if (moreErrorMessage)
        return moreErrorMessage;
    if (!orderErrorMessages.isEmpty())
        return orderErrorMessages.back().second;
    return std::nullopt;
}

std::optional<ApiException> OrdersHistoryState::readError() const
{
    // The text decides, not the error: a failure that was no ApiException has a text but no error,
    // and must give nullopt here rather than the error of a lower-ranking failure. So the result
    // always belongs to the text message() shows.
    if (listErrorMessage)
        return listError;
    if (moreErrorMessage)
        return moreError;
    if (!orderErrorMessages.isEmpty())
        return orderErrors.value(orderErrorMessages.back().first);
    return std::nullopt;
}

bool OrdersHistoryState::nextPageFailed() const
{
    // False while a list failure is shown, so that retryRead() and recoverReadAccess() then go
    // back to the first page.
    return !listErrorMessage && moreErrorMessage && hasMore;
}

OrdersHistoryController::OrdersHistoryController(Options options)
    : m_options(std::move(options))
{
    // The load callback holds no owning pointer, so self is tested before its first use and again
    // after the wait.
    const QPointer<OrdersHistoryController> self(this);
    PagedStore::Options list;
    list.pageSize = 20;
    list.repeats = PagedStore::Repeats::FirstCopy;
    list.stuckCursor = PagedStore::StuckCursor::EndsList;
    list.load = [self](PageRequest request) -> QCoro::Task<PagedPage> {
        if (!self)
            throw OrdersPageOvertaken();
        // Noted when the request is sent and compared when the answer is in. An overtaken page is
        // thrown away as an error, since returning an empty one would look like a real answer of
        // the service.
        const quint64 generation = self->m_readGeneration;
        // A shared copy keeps the repository alive during the request even if the controller goes.
        const std::shared_ptr<MembershipPurchaseRepository> repository = self->m_options.repository;
        auto reading = repository->listOrders(self->m_options.filter, request.cursor);
        const MembershipOrdersPage answer = co_await std::move(reading);
        if (!self || !self->isCurrent() || self->m_readGeneration != generation)
            throw OrdersPageOvertaken();
        CursorPage<MembershipPurchaseOrder> page { answer.items, answer.nextCursor, answer.hasMore, std::nullopt };
        co_return pagedPageOf<MembershipPurchaseOrder>(page, &orderHistoryKey);
    };
    // Copied, so the change callback needs nothing from the controller.
    const OrderHistoryFilter filter = m_options.filter;
    list.applyChange = [filter](QVariant &value, const EntityChange &change) {
        const MembershipPurchaseOrder *listed = pagedValue<MembershipPurchaseOrder>(value);
        if (!listed || change.kind != kOrderChange)
            return PagedItemChange::Unchanged;
        // Tested before the id and the payload, which hidePrivateOrders() leaves empty: this
        // change removes whichever row it is offered to.
        if (change.what == kOrdersHidden)
            return PagedItemChange::Removed;
        const MembershipPurchaseOrder *updated = pagedValue<MembershipPurchaseOrder>(change.payload);
        if (change.what != EntityChange::kUpdated || !updated || listed->orderId != change.id)
            return PagedItemChange::Unchanged;
        // An order that no longer fits the filter leaves the list.
        if (!matchesFilter(filter, *updated))
            return PagedItemChange::Removed;
        value = change.payload;
        return PagedItemChange::Updated;
    };
    m_list = std::make_shared<PagedStore>(std::move(list));
}

OrdersHistoryController::~OrdersHistoryController() = default;

bool OrdersHistoryController::isCurrent() const
{
    // Without a scope reader only dispose() ends currency. With one, the scope is asked for at
    // each call, so a change shows at the next test.
    return !m_disposed && (!m_options.scopeReader || m_options.scopeReader() == m_options.scope);
}

void OrdersHistoryController::dispose()
{
    // Raises the flag and cancels nothing: reads under way run on and find out through isCurrent()
    // when they return.
    m_disposed = true;
}

// Replaces both callbacks together. An empty function is allowed, as both are tested before they
// are called.
void OrdersHistoryController::setGroupCallbacks(std::function<void(const ApiException &)> onReadAccessDenied,
    std::function<void(const MembershipPurchaseOrder &)> onOrderUpdated)
{
    m_options.onReadAccessDenied = std::move(onReadAccessDenied);
    m_options.onOrderUpdated = std::move(onOrderUpdated);
}

bool OrdersHistoryController::listed(const QString &orderId) const
{
    return m_list->indexOfKey(orderId) >= 0;
}

// The rows in the state are a copy, so this must follow each change of the store that the state is
// to show.
void OrdersHistoryController::takeRows(OrdersHistoryState &state) const
{
    state.orders = pagedItems<MembershipPurchaseOrder>(*m_list);
}

QCoro::Task<void> OrdersHistoryController::refresh()
{
    if (!isCurrent() || !m_options.signedIn)
        co_return;
    QPointer<OrdersHistoryController> self(this);
    // A call during an open refresh waits for that one and sends no request of its own.
    if (m_refresh) {
        auto joined = m_refresh->future();
        co_await std::move(joined);
        co_return;
    }
    Completer<void> done;
    m_refresh = done;
    // The run says whose completer m_refresh holds, the generation whether the data is still
    // wanted. Say a refresh has run 4 and generation 7. An order update raises the generation to 8
    // and empties m_refresh, so the next refresh gets run 5 and generation 9. When the first
    // returns, its data is dropped and, as 4 is not 5, it leaves the newer completer alone.
    const quint64 run = ++m_refreshRun;
    const quint64 generation = ++m_readGeneration;
    fireAndForget(runRefresh(done, run, generation));
    // Taken from the local completer, because a refresh that finished at once has already emptied
    // m_refresh.
    auto settled = done.future();
    co_await std::move(settled);
}

QCoro::Task<void> OrdersHistoryController::runRefresh(Completer<void> done, quint64 run, quint64 generation)
{
    QPointer<OrdersHistoryController> self(this);
    OrdersHistoryState next = state();
    next.loading = true;
    // A next-page read overtaken by this refresh returns without touching the state, so its flag
    // has to be lowered here.
    next.loadingMore = false;
    setState(std::move(next));
    auto settling = m_list->reloadFirstPageSettled();
    co_await std::move(settling);
    if (!self) {
        // Each way out completes the completer, else the callers waiting in refresh() would never
        // resume. It was passed by value and so outlives the controller.
        done.complete();
        co_return;
    }
    const std::exception_ptr error = m_list->firstPageError();
    // Three outcomes are told apart: a loaded page, an error, and neither of the two.
    const bool page = !error && m_list->firstPageLoaded();
    const auto applies = [this, generation] { return isCurrent() && m_readGeneration == generation; };
    if (applies() && !page && !error) {
        // The read never came back (the list started over): nothing to show but its end.
        OrdersHistoryState ended = state();
        ended.loading = false;
        setState(std::move(ended));
    } else if (applies()) {
        OrdersHistoryState changed = state();
        // The rows are only prepared here; they are published below in the same change that lowers
        // the loading flag, so no screen sees the new page still marked as loading.
        if (page) {
            takeRows(changed);
            changed.nextCursor = m_list->nextCursor();
            changed.hasMore = changed.nextCursor.has_value();
            changed.loaded = true;
            clearReadErrors(changed);
        } else {
            std::optional<ApiException> failure;
            const ApiException *api = ordersApiFailure(error, failure);
            const bool denied = isMembershipAccessDenial(error);
            const QString message = api ? api->message() : kListFailedText;
            if (denied) {
                deny(std::move(changed), message, failure);
            } else {
                changed.listErrorMessage = message;
                changed.listError = failure;
                setState(std::move(changed));
            }
            // Publishing the failure runs outside code, which may have destroyed the controller;
            // applies below uses this.
            if (!self) {
                done.complete();
                co_return;
            }
        }
        // After a denial this is false, because deny() raised the generation; the loading flag was
        // lowered there too. An ordinary failure still passes and has it lowered here.
        if (applies()) {
            OrdersHistoryState ended = page ? changed : state();
            ended.loading = false;
            setState(std::move(ended));
        }
    }
    if (m_refreshRun == run)
        m_refresh.reset();
    done.complete();
}

QCoro::Task<void> OrdersHistoryController::loadMore()
{
    auto loading = loadNextPage(false);
    co_await std::move(loading);
}

// Does nothing unless a next page is known and no other page read runs. afterRecovery lets
// recoverReadAccess() through while its own flag is still up, which stops other callers.
QCoro::Task<void> OrdersHistoryController::loadNextPage(bool afterRecovery)
{
    const OrdersHistoryState &now = state();
    if (!isCurrent() || !m_options.signedIn || now.loading || now.loadingMore
        || (now.recoveringReadAccess && !afterRecovery) || !now.hasMore)
        co_return;
    // The page that failed last is asked for again; else the next one, when the rows have one to open.
    const bool again = m_list->lastPageFailed();
    if (!again && !m_list->nextCursor())
        co_return;
    QPointer<OrdersHistoryController> self(this);
    const quint64 generation = m_readGeneration;
    OrdersHistoryState started = now;
    started.loadingMore = true;
    setState(std::move(started));
    auto settling = again ? m_list->retryMoreSettled() : m_list->moreSettled();
    co_await std::move(settling);
    // Leaving loadingMore up is right here: whatever raised the generation, a refresh or
    // rejectOlderReads(), lowers it itself.
    if (!self || !isCurrent() || m_readGeneration != generation)
        co_return;
    // Read anew, as the state may have changed during the wait, for instance by a failed order
    // read.
    OrdersHistoryState changed = state();
    const std::exception_ptr error = m_list->lastPageError();
    if (!error) {
        takeRows(changed);
        // A next cursor the list opened before ends paging.
        changed.nextCursor = m_list->nextCursor();
        changed.hasMore = changed.nextCursor.has_value();
        changed.moreErrorMessage.reset();
        changed.moreError.reset();
    } else {
        std::optional<ApiException> failure;
        const ApiException *api = ordersApiFailure(error, failure);
        // A denial on a later page empties the whole list, just as one on the first page does, and
        // is shown as a list failure.
        if (isMembershipAccessDenial(error)) {
            deny(std::move(changed), api ? api->message() : kMoreFailedText, failure);
            co_return;
        }
        // Rows, cursor and hasMore stay as they are, so nextPageFailed() turns true and a retry
        // asks for this page only.
        changed.moreErrorMessage = api ? api->message() : kMoreFailedText;
        changed.moreError = failure;
    }
    changed.loadingMore = false;
    setState(std::move(changed));
}

QCoro::Task<void> OrdersHistoryController::loadForDisplay()
{
    // loaded is also set back by applyUpdatedOrder() and hidePrivateOrders(), which is how they
    // have the next display read the first page again.
    if (state().loaded || state().loading)
        co_return;
    auto reading = refresh();
    co_await std::move(reading);
}

QCoro::Task<void> OrdersHistoryController::retryRead()
{
    if (state().nextPageFailed()) {
        auto loading = loadNextPage(false);
        co_await std::move(loading);
        co_return;
    }
    // A failed order read is retried this way too: a first page that loads clears the order errors
    // along with the others.
    auto reading = refresh();
    co_await std::move(reading);
}

QCoro::Task<void> OrdersHistoryController::refreshViewedOrder(QString orderId)
{
    if (!isCurrent() || !m_options.signedIn || !listed(orderId))
        co_return;
    QPointer<OrdersHistoryController> self(this);
    const quint64 generation = m_readGeneration;
    const quint64 token = ++m_nextToken;
    // A later read of the same order overwrites this entry, so the earlier one no longer matches
    // its token and its answer is dropped.
    m_orderReads.insert(orderId, token);
    const auto readCurrent = [this, generation, token, orderId] {
        return isCurrent() && m_readGeneration == generation && m_orderReads.value(orderId) == token;
    };
    // Removes the entry only while it is this read's own; a newer read of the order keeps its
    // token.
    const auto finish = [this, token, orderId] {
        if (m_orderReads.value(orderId) == token)
            m_orderReads.remove(orderId);
    };
    // An open refresh goes first, because applying the order would raise the generation and throw
    // that refresh away. Afterwards the order may be gone from the list, hence the second test.
    if (m_refresh) {
        auto waiting = m_refresh->future();
        co_await std::move(waiting);
        if (!self)
            co_return;
        if (!readCurrent() || !listed(orderId)) {
            finish();
            co_return;
        }
    }
    const std::shared_ptr<MembershipPurchaseRepository> repository = m_options.repository;
    std::optional<MembershipPurchaseOrder> order;
    std::exception_ptr error;
    try {
        // Only the newest read of an order still listed gets this far; failures are kept in error,
        // so that one path below handles them all.
        auto reading = repository->loadOrder(orderId);
        order = co_await std::move(reading);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (!readCurrent()) {
        finish();
        co_return;
    }
    if (order && order->orderId != orderId) {
        // The REST client rejects that already; kept as an ordinary failure should another client not.
        error = std::make_exception_ptr(std::runtime_error("Order identity mismatch"));
        order.reset();
    }
    if (order) {
        const MembershipPurchaseOrder updated = *order;
        applyUpdatedOrder(updated);
        // The owner hears of the order after this list has taken it in. Publishing the state may
        // have ended the controller, so self is tested before m_options is used.
        if (self && m_options.onOrderUpdated)
            m_options.onOrderUpdated(updated);
    } else {
        std::optional<ApiException> failure;
        const ApiException *api = ordersApiFailure(error, failure);
        const QString message = api ? api->message() : kOrderFailedText;
        OrdersHistoryState changed = state();
        if (isMembershipAccessDenial(error)) {
            deny(std::move(changed), message, failure);
        } else {
            // The row stays as it was; only the failure is noted under its order id.
            recordOrderError(changed, orderId, message, failure);
            setState(std::move(changed));
        }
    }
    if (self)
        finish();
}

bool OrdersHistoryController::canRecoverReadAccess() const
{
    const OrdersHistoryState &now = state();
    if (!isCurrent() || !m_options.signedIn || now.loading || now.loadingMore || now.recoveringReadAccess
        || !m_options.recoverReadAccessAction)
        return false;
    // The failure tested is the one message() shows, and its data must be a JSON object. A missing
    // stage, or one that is no string, answers false instead of throwing.
    const std::optional<ApiException> error = now.readError();
    if (!error || !error->data() || !error->data()->is_object())
        return false;
    const Json &data = *error->data();
    const auto stage = data.find("stage");
    return stage != data.end() && stage->is_string() && stage->get<std::string>() == "app_transaction_proof";
}

QCoro::Task<void> OrdersHistoryController::recoverReadAccess()
{
    if (!canRecoverReadAccess())
        co_return;
    QPointer<OrdersHistoryController> self(this);
    const quint64 generation = m_readGeneration;
    const OrdersHistoryState &now = state();
    enum class Repeat { nextPage, order, firstPage };
    Repeat repeat = Repeat::firstPage;
    QString orderId;
    // The read to repeat is settled before the recovery changes anything, in the same ranking as
    // message(). A denial met on a next page counts as a list failure, so after it the first page
    // is read.
    if (now.nextPageFailed()) {
        repeat = Repeat::nextPage;
    } else if (!now.listErrorMessage && !now.moreErrorMessage && !now.orderErrorMessages.isEmpty()) {
        repeat = Repeat::order;
        orderId = now.orderErrorMessages.back().first;
    }
    OrdersHistoryState started = now;
    started.recoveringReadAccess = true;
    setState(std::move(started));
    std::exception_ptr error;
    try {
        // If the action is a coroutine lambda, its captures live in the function object; this copy
        // keeps them until the recovery ends, even when the controller goes first.
        const auto recoverReadAccessAction = m_options.recoverReadAccessAction;
        auto recovering = recoverReadAccessAction();
        co_await std::move(recovering);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // If a refresh, order update or denial raised the generation meanwhile, neither the repeat nor
    // the failure applies and only the flag is lowered.
    if (!error && isCurrent() && m_readGeneration == generation) {
        // The repeated reads keep their own failures.
        if (repeat == Repeat::nextPage) {
            auto loading = loadNextPage(true);
            co_await std::move(loading);
        } else if (repeat == Repeat::order) {
            auto reading = refreshViewedOrder(orderId);
            co_await std::move(reading);
        } else {
            auto reading = refresh();
            co_await std::move(reading);
        }
        if (!self)
            co_return;
    } else if (error && isCurrent() && m_readGeneration == generation) {
        std::optional<ApiException> failure;
        const ApiException *api = ordersApiFailure(error, failure);
        const QString message = api ? api->message() : kRecoveryFailedText;
        OrdersHistoryState changed = state();
        // The failure goes where the failure of the read to be repeated was, so message() shows it
        // in place of the old text.
        if (repeat == Repeat::nextPage) {
            changed.moreErrorMessage = message;
            changed.moreError = failure;
        } else if (repeat == Repeat::order) {
            recordOrderError(changed, orderId, message, failure);
        } else {
            changed.listErrorMessage = message;
            changed.listError = failure;
        }
        setState(std::move(changed));
    }
    if (isCurrent()) {
        OrdersHistoryState ended = state();
        // Lowered whatever the outcome, as it would otherwise keep blocking loadMore() and further
        // recoveries.
        ended.recoveringReadAccess = false;
        setState(std::move(ended));
    }
}

bool OrdersHistoryController::matchesFilter(OrderHistoryFilter filter, const MembershipPurchaseOrder &order)
{
    switch (filter) {
    case OrderHistoryFilter::all:
        return true;
    case OrderHistoryFilter::pending:
        // Filters overlap: a paid purchase that is verified but not yet delivered is listed under
        // both pending and paid.
        return order.verification == VerificationState::unverified || order.verification == VerificationState::pending
            || order.verification == VerificationState::unknown
            || (order.verification == VerificationState::verified && order.delivery != DeliveryState::delivered);
    case OrderHistoryFilter::paid:
        return order.kind == OrderKind::paidPurchase && order.verification == VerificationState::verified;
    case OrderHistoryFilter::trial:
        return order.kind == OrderKind::freeTrial;
    case OrderHistoryFilter::refunded:
        return order.refund == RefundState::partial || order.refund == RefundState::refunded
            || order.refund == RefundState::revoked;
    }
    return false;
}

void OrdersHistoryController::applyUpdatedOrder(const MembershipPurchaseOrder &order)
{
    if (!isCurrent())
        return;
    const bool present = listed(order.orderId);
    const bool matches = matchesFilter(m_options.filter, order);
    // Must be read before rejectOlderReads() lowers both flags. A page under way may carry an
    // older copy of this order, so even an update that touches no row has to drop that page, and
    // loaded is then set back to have it read again.
    const bool busy = state().loading || state().loadingMore;
    if (!present && !matches && !busy)
        return;
    OrdersHistoryState changed = state();
    rejectOlderReads(changed);
    if (present) {
        // In place when it still fits the filter, else out of the list.
        m_list->applyChange(EntityChange { kOrderChange, order.orderId, EntityChange::kUpdated, QVariant::fromValue(order) });
        takeRows(changed);
    }
    // A new matching order is never put in locally: the next display reads the first page again.
    if ((!present && matches) || busy)
        changed.loaded = false;
    // The order has just been read, so an earlier failure noted for it no longer holds.
    changed.orderErrorMessages.removeIf(
        [&order](const QPair<QString, QString> &entry) { return entry.first == order.orderId; });
    changed.orderErrors.remove(order.orderId);
    setState(std::move(changed));
}

// Takes over a denial met elsewhere. Unlike deny() it does not call onReadAccessDenied, so a
// callback may hand the denial to other lists without setting off another round.
void OrdersHistoryController::applyDenial(const ApiException &denial)
{
    if (!isCurrent())
        return;
    OrdersHistoryState changed = state();
    hidePrivateOrders(changed);
    changed.listErrorMessage = denial.message();
    changed.listError = denial;
    setState(std::move(changed));
}

void OrdersHistoryController::deny(
    OrdersHistoryState changed, const QString &message, const std::optional<ApiException> &denial)
{
    // Comes first, because it clears the errors, including any list text set before it.
    hidePrivateOrders(changed);
    changed.listErrorMessage = message;
    changed.listError = denial;
    setState(std::move(changed));
    // Called last, when the rows are already gone from the published state, and only for an
    // ApiException, as there is nothing to hand over otherwise.
    if (denial && m_options.onReadAccessDenied)
        m_options.onReadAccessDenied(*denial);
}

void OrdersHistoryController::recordOrderError(OrdersHistoryState &state, const QString &orderId,
    const QString &message, const std::optional<ApiException> &failure)
{
    // Removed and added again, so it becomes the newest.
    state.orderErrorMessages.removeIf(
        [&orderId](const QPair<QString, QString> &entry) { return entry.first == orderId; });
    state.orderErrorMessages.append({ orderId, message });
    // An empty failure is stored as well; readError() then gives nullopt for this order.
    state.orderErrors.insert(orderId, failure);
}

// Makes page and order reads under way stale at one stroke. They return without touching the
// state, so their flags are lowered here, and with m_refresh empty the next refresh() sends a new
// request instead of joining the stale one. The caller has to publish the state.
void OrdersHistoryController::rejectOlderReads(OrdersHistoryState &state)
{
    ++m_readGeneration;
    // The running read still completes its own completer.
    m_refresh.reset();
    m_orderReads.clear();
    state.loading = false;
    state.loadingMore = false;
}

// Empties the store first and then copies its rows, so the state cannot keep an order the store
// has dropped. The cursor goes too, which bars loadMore() until a first page has loaded.
void OrdersHistoryController::hidePrivateOrders(OrdersHistoryState &state)
{
    rejectOlderReads(state);
    m_list->applyChange(EntityChange { kOrderChange, QString(), kOrdersHidden, QVariant() });
    takeRows(state);
    state.hasMore = false;
    state.nextCursor.reset();
    state.loaded = false;
    clearReadErrors(state);
}

void OrdersHistoryController::clearReadErrors(OrdersHistoryState &state)
{
    state.listErrorMessage.reset();
    state.listError.reset();
    state.moreErrorMessage.reset();
    state.moreError.reset();
    state.orderErrorMessages.clear();
    state.orderErrors.clear();
}

size_t qHash(OrderHistoryFilter filter, size_t seed)
{
    // The cast selects Qt's hash for int, so the call does not come back to this overload.
    return ::qHash(int(filter), seed);
}
