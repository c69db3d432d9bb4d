/*
 * Checks the controllers behind the five order history lists and the read of one order, using real
 * providers over a repository whose replies the test releases by hand. A request is recorded when
 * a controller asks for it and stays open until its completer is settled, so a test can look at
 * the state in between, or let a newer request or a sign-out come first. The usual order is to
 * start the controller call, settle the recorded request, and then run the returned task to its
 * end. The session identity is a global behind a provider, so changing it takes both an assignment
 * and an invalidate.
 */
#include "viewmodels/membership/orders_history_providers.h"

#include "api/membership/membership_purchase_repository.h"
#include "async/completer.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_store.h"
#include "support/reached.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace {

using testsupport::reached;

// Only the id and the four string arguments vary; stage, dates, product and channel stay the same
// for every order. A filter result that differs between two orders therefore comes from those
// arguments.
Json historyOrderJson(const QString &id, const char *kind = "paid_purchase", const char *verification = "verified",
    const char *delivery = "delivered", const char *refund = "none")
{
    Json order { { "order_id", id.toStdString() }, { "product_id", "membership_month" }, { "channel", "apple_iap" },
        { "kind", kind }, { "verification", verification }, { "delivery", delivery }, { "refund", refund },
        { "created_at", "2026-05-01T00:00:00Z" }, { "server_time", "2026-05-01T00:00:00Z" }, { "source_state", "none" },
        { "stage", "delivered" }, { "can_continue", false } };
    // An amount is present just for verified orders, and it is 0 for a free trial and 1800 minor
    // units for other kinds.
    if (std::string(verification) == "verified")
        order["amount"] = Json { { "minor_units", std::string(kind) == "free_trial" ? 0 : 1800 }, { "currency", "CNY" } };
    return order;
}

MembershipPurchaseOrder historyOrder(const QString &id, const char *kind = "paid_purchase",
    const char *verification = "verified", const char *delivery = "delivered", const char *refund = "none")
{
    // Orders are made by decoding JSON, not by setting fields, so every argument must be a string
    // that the decoder accepts.
    return MembershipPurchaseOrder::decode(historyOrderJson(id, kind, verification, delivery, refund));
}

MembershipOrdersPage historyPage(QList<MembershipPurchaseOrder> items, std::optional<QString> next = std::nullopt)
{
    MembershipOrdersPage page;
    page.items = std::move(items);
    // Both paging fields come from the same optional, so a page made with a cursor claims more
    // pages and one made without it is the last.
    page.hasMore = next.has_value();
    page.nextCursor = std::move(next);
    return page;
}

// Lists the ids in display order and keeps repeats, so a duplicate left in the state shows up in
// the comparison.
QStringList historyIds(const OrdersHistoryController &controller)
{
    QStringList ids;
    for (const MembershipPurchaseOrder &order : controller.state().orders)
        ids.append(order.orderId);
    return ids;
}

// Order reads that wait until the test answers them, recorded in the order asked.
class ScriptedHistoryRepository final : public MembershipPurchaseRepository {
public:
    struct ListCall {
        OrderHistoryFilter filter;
        std::optional<QString> cursor;
        Completer<MembershipOrdersPage> answer;
    };
    struct OrderCall {
        QString orderId;
        Completer<MembershipPurchaseOrder> answer;
    };

    // A deque keeps references to its elements valid when more are pushed at the end, so a pointer
    // from waitingList survives later requests.
    std::deque<ListCall> lists;
    std::deque<OrderCall> orders;

    // The task starts running when it is called, so the request is already in lists when the
    // caller gets the task back. The stored completer is a copy that shares its result with the
    // local one, and the coroutine waits on that result.
    QCoro::Task<MembershipOrdersPage> listOrders(OrderHistoryFilter filter, std::optional<QString> cursor) override
    {
        Completer<MembershipOrdersPage> answer;
        lists.push_back({ filter, std::move(cursor), answer });
        auto waiting = answer.future();
        co_return co_await std::move(waiting);
    }
    QCoro::Task<MembershipPurchaseOrder> loadOrder(QString orderId) override
    {
        Completer<MembershipPurchaseOrder> answer;
        orders.push_back({ std::move(orderId), answer });
        auto waiting = answer.future();
        co_return co_await std::move(waiting);
    }
    // The list call of a filter still waiting, oldest first.
    ListCall *waitingList(OrderHistoryFilter filter)
    {
        for (ListCall &call : lists) {
            if (call.filter == filter && !call.answer.isCompleted())
                return &call;
        }
        // Null means that nothing is waiting for this filter. Several tests use the result without
        // a check, so they must have started the request before.
        return nullptr;
    }

    // The reads that the history does not need throw. These functions contain no co_return, so
    // they are not coroutines and the exception leaves the call itself, not a task.
    QCoro::Task<MembershipStatus> loadMembership() override { throw std::logic_error("unused"); }
    QCoro::Task<PurchaseCatalog> loadCatalog(std::optional<MembershipTextMap>) override { throw std::logic_error("unused"); }
    QCoro::Task<PurchaseQuote> quote(QString, PaymentChannel, QString, MembershipTextMap) override
    {
        throw std::logic_error("unused");
    }
    QCoro::Task<PurchaseOperation> createIntent(PurchaseCommand) override { throw std::logic_error("unused"); }
    QCoro::Task<PurchaseOperation> readIntentDecision(QString) override { throw std::logic_error("unused"); }
    QCoro::Task<PurchaseOperation> readWindowedIntentDecision(QString) override { throw std::logic_error("unused"); }
    QCoro::Task<PurchaseOperation> readOperation(QString) override { throw std::logic_error("unused"); }
    QCoro::Task<PurchaseOperation> readWindowedOperation(QString) override { throw std::logic_error("unused"); }
    QCoro::Task<PurchaseLaunchAuthorization> prepareLaunch(QString, PurchaseCommand) override
    {
        throw std::logic_error("unused");
    }
    QCoro::Task<MembershipPurchaseOrder> loadWindowedOrder(QString) override { throw std::logic_error("unused"); }
    QCoro::Task<MembershipPurchaseOrder> reconcileOrder(QString, PurchaseCommand) override
    {
        throw std::logic_error("unused");
    }
    QCoro::Task<MembershipRestoreResult> registerRestore(PurchaseCommand) override { throw std::logic_error("unused"); }
};

// Shared by all tests in the file and changed by some of them, which is why the HistoryTabs
// constructor sets it back.
SessionIdentity g_historyIdentity { 1, QStringLiteral("u1") };
// The provider watches nothing, so assigning the global does not reach its dependents. A test has
// to invalidate it to have the new identity read.
const Provider<SessionIdentity> historyIdentitySource("historyIdentitySource", [](Ref &) { return g_historyIdentity; });

const OrderHistoryFilter kHistoryFilters[] = { OrderHistoryFilter::all, OrderHistoryFilter::pending,
    OrderHistoryFilter::paid, OrderHistoryFilter::trial, OrderHistoryFilter::refunded };

// The five lists of one session, built by their providers and kept alive as the history tabs keep them.
struct HistoryTabs {
    // The order of these members matters: the container is built from the repository, and the
    // subscriptions are declared last so that they go before the container they came from.
    std::shared_ptr<ScriptedHistoryRepository> repository = std::make_shared<ScriptedHistoryRepository>();
    ProviderContainer container;
    std::vector<ProviderSubscription> kept;

    HistoryTabs()
        : container({ sessionIdentityProvider.overrideWith([](Ref &ref) { return ref.watch(historyIdentitySource); }),
            membershipPurchaseRepositoryProvider.overrideWithValue(repository) })
    {
        // Set before the first listen, so that the controllers are built for the signed-in user
        // even when an earlier test left a signed-out identity behind.
        g_historyIdentity = SessionIdentity { 1, QStringLiteral("u1") };
        for (OrderHistoryFilter filter : kHistoryFilters)
            kept.push_back(container.listen(ordersHistoryControllersProvider(filter), [](const auto &, const auto &) {}));
    }
    // Asks the container each time, so after an identity change it returns the new controller,
    // while a pointer fetched earlier still refers to the old one.
    std::shared_ptr<OrdersHistoryController> tab(OrderHistoryFilter filter)
    {
        return container.read(ordersHistoryControllersProvider(filter).notifier());
    }
    // Reads a tab's first page with these orders.
    void show(OrderHistoryFilter filter, QList<MembershipPurchaseOrder> items, std::optional<QString> next = std::nullopt)
    {
        std::shared_ptr<OrdersHistoryController> controller = tab(filter);
        auto reading = controller->refresh();
        // The request exists because refresh has already been called. The oldest waiting one is
        // answered, so no earlier request of this filter may still be open, or it would take the
        // page meant for the refresh.
        repository->waitingList(filter)->answer.complete(historyPage(std::move(items), std::move(next)));
        testsupport::runTask(std::move(reading));
    }
};

TEST(OrdersHistoryControllerTest, RepeatedIdsAreListedOnceAtTheirFirstPlace)
{
    HistoryTabs tabs;
    std::shared_ptr<OrdersHistoryController> all = tabs.tab(OrderHistoryFilter::all);
    tabs.show(OrderHistoryFilter::all, { historyOrder("a"), historyOrder("b"), historyOrder("a") }, QStringLiteral("c1"));
    EXPECT_EQ(historyIds(*all), (QStringList { "a", "b" }));
    EXPECT_TRUE(all->state().loaded);
    EXPECT_EQ(tabs.repository->lists.front().cursor, std::nullopt);

    // The second page repeats b from the first page and c within itself. Of b, c, c only one c is
    // added, so a, b becomes a, b, c.
    auto more = all->loadMore();
    ASSERT_TRUE(all->state().loadingMore);
    ScriptedHistoryRepository::ListCall *next = tabs.repository->waitingList(OrderHistoryFilter::all);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->cursor, QStringLiteral("c1"));
    next->answer.complete(historyPage({ historyOrder("b"), historyOrder("c"), historyOrder("c") }, QStringLiteral("c2")));
    testsupport::runTask(std::move(more));
    EXPECT_EQ(historyIds(*all), (QStringList { "a", "b", "c" }));
    EXPECT_TRUE(all->state().hasMore);
    EXPECT_FALSE(all->state().loadingMore);
}

TEST(OrdersHistoryControllerTest, ANextPageThatRepeatsTheCursorSentEndsPaging)
{
    HistoryTabs tabs;
    std::shared_ptr<OrdersHistoryController> all = tabs.tab(OrderHistoryFilter::all);
    tabs.show(OrderHistoryFilter::all, { historyOrder("a") }, QStringLiteral("c1"));
    auto more = all->loadMore();
    // The reply to cursor c1 names c1 again and still claims more pages. Following it would fetch
    // the same page for ever, so its order b is added but hasMore turns false.
    tabs.repository->waitingList(OrderHistoryFilter::all)->answer.complete(historyPage({ historyOrder("b") }, QStringLiteral("c1")));
    testsupport::runTask(std::move(more));
    EXPECT_EQ(historyIds(*all), (QStringList { "a", "b" }));
    EXPECT_FALSE(all->state().hasMore);
    const size_t asked = tabs.repository->lists.size();
    // With hasMore false, loadMore ends without a request, so the number of recorded calls stays
    // the same.
    testsupport::runTask(all->loadMore());
    EXPECT_EQ(tabs.repository->lists.size(), asked);
}

TEST(OrdersHistoryControllerTest, RefreshIsOneReadAndOvertakesARunningNextPage)
{
    HistoryTabs tabs;
    std::shared_ptr<OrdersHistoryController> all = tabs.tab(OrderHistoryFilter::all);
    tabs.show(OrderHistoryFilter::all, { historyOrder("a") }, QStringLiteral("c1"));

    auto more = all->loadMore();
    ScriptedHistoryRepository::ListCall *page = tabs.repository->waitingList(OrderHistoryFilter::all);
    ASSERT_NE(page, nullptr);
    // Taken now because two list requests will soon be open for this filter. The copy settles the
    // next page by itself, while the refresh is reached as the last recorded call.
    Completer<MembershipOrdersPage> nextPage = page->answer;

    auto first = all->refresh();
    // The second call joins the refresh already under way. Both tasks end with its single reply.
    auto second = all->refresh();
    EXPECT_TRUE(all->state().loading);
    EXPECT_FALSE(all->state().loadingMore);
    ASSERT_EQ(tabs.repository->lists.size(), 3u); // the first page, the next page and one refresh

    // This page was asked for before the refresh began, so its order and its cursor c2 must not be
    // added to a list that is about to be replaced.
    nextPage.complete(historyPage({ historyOrder("late") }, QStringLiteral("c2")));
    testsupport::runTask(std::move(more));
    EXPECT_EQ(historyIds(*all), (QStringList { "a" }));

    // The refreshed page replaces the list and does not merge with it: z comes first, a follows,
    // and with no cursor there is nothing more to load.
    tabs.repository->lists.back().answer.complete(historyPage({ historyOrder("z"), historyOrder("a") }));
    testsupport::runTask(std::move(first));
    testsupport::runTask(std::move(second));
    EXPECT_EQ(historyIds(*all), (QStringList { "z", "a" }));
    EXPECT_FALSE(all->state().loading);
    EXPECT_FALSE(all->state().hasMore);
    EXPECT_EQ(tabs.repository->lists.size(), 3u);
}

TEST(OrdersHistoryControllerTest, ADenialOnOneTabEmptiesEveryTabOfTheSession)
{
    HistoryTabs tabs;
    for (OrderHistoryFilter filter : kHistoryFilters) {
        // The paid tab is left unread because it will receive the denial. The other four hold an
        // order each, which makes their emptying visible.
        if (filter != OrderHistoryFilter::paid)
            tabs.show(filter, { historyOrder(QStringLiteral("o-%1").arg(int(filter))) });
    }
    std::shared_ptr<OrdersHistoryController> paid = tabs.tab(OrderHistoryFilter::paid);
    auto reading = paid->refresh();
    tabs.repository->waitingList(OrderHistoryFilter::paid)
        ->answer.fail(ApiException(ApiExceptionType::business, QStringLiteral("无权查看购买记录"), 40301, std::nullopt, 403));
    testsupport::runTask(std::move(reading));

    for (OrderHistoryFilter filter : kHistoryFilters) {
        SCOPED_TRACE(int(filter));
        const OrdersHistoryState &state = tabs.tab(filter)->state();
        EXPECT_TRUE(state.orders.isEmpty());
        // The rows for display are held in a list object apart from the state, so both have to be
        // emptied.
        EXPECT_EQ(tabs.tab(filter)->list()->count(), 0) << "the rows shown go with the state's copy";
        // Cleared so that an empty tab does not pass for one that was read and found empty; the
        // next display depends on it.
        EXPECT_FALSE(state.loaded);
        EXPECT_FALSE(state.loading);
        EXPECT_EQ(state.message(), QStringLiteral("无权查看购买记录"));
        ASSERT_TRUE(state.readError());
        EXPECT_EQ(state.readError()->code(), 40301);
    }
    // Their next display reads again.
    const size_t asked = tabs.repository->lists.size();
    // The trial tab had been loaded before the denial, so a new request here shows that the reset
    // reached it.
    auto again = tabs.tab(OrderHistoryFilter::trial)->loadForDisplay();
    EXPECT_EQ(tabs.repository->lists.size(), asked + 1);
    tabs.repository->waitingList(OrderHistoryFilter::trial)->answer.complete(historyPage({}));
    testsupport::runTask(std::move(again));
}

TEST(OrdersHistoryControllerTest, AnOrdinaryFailureKeepsTheListAndAMoreFailureKeepsItsCursor)
{
    HistoryTabs tabs;
    std::shared_ptr<OrdersHistoryController> all = tabs.tab(OrderHistoryFilter::all);
    std::shared_ptr<OrdersHistoryController> paid = tabs.tab(OrderHistoryFilter::paid);
    tabs.show(OrderHistoryFilter::all, { historyOrder("a") }, QStringLiteral("c1"));
    // The same order is put on a second tab to show that a failure on the first one leaves it
    // alone, unlike a denial.
    tabs.show(OrderHistoryFilter::paid, { historyOrder("a") });

    auto more = all->loadMore();
    tabs.repository->waitingList(OrderHistoryFilter::all)
        ->answer.fail(ApiException(ApiExceptionType::server, QStringLiteral("服务暂时不可用"), std::nullopt, std::nullopt, 503));
    testsupport::runTask(std::move(more));
    EXPECT_EQ(historyIds(*all), (QStringList { "a" }));
    EXPECT_TRUE(all->state().nextPageFailed());
    EXPECT_EQ(all->state().message(), QStringLiteral("服务暂时不可用"));
    EXPECT_EQ(historyIds(*paid), (QStringList { "a" }));

    auto retry = all->retryRead();
    ScriptedHistoryRepository::ListCall *again = tabs.repository->waitingList(OrderHistoryFilter::all);
    ASSERT_NE(again, nullptr);
    // The failed page did not use up its cursor: the retry sends c1 again and so asks for the same
    // page, not for the first one.
    EXPECT_EQ(again->cursor, QStringLiteral("c1"));
    again->answer.fail(std::runtime_error("not an api failure"));
    testsupport::runTask(std::move(retry));
    // An exception that is not an ApiException has no text meant for the user, so the controller
    // shows its own and readError stays empty.
    EXPECT_EQ(all->state().message(), OrdersHistoryController::kMoreFailedText);
    EXPECT_FALSE(all->state().readError());

    // A first-page failure is shown before it.
    auto reading = all->refresh();
    tabs.repository->waitingList(OrderHistoryFilter::all)->answer.fail(std::runtime_error("down"));
    testsupport::runTask(std::move(reading));
    EXPECT_EQ(all->state().message(), OrdersHistoryController::kListFailedText);
    // The failed refresh gives its message but leaves the old order in place, since the list is
    // replaced only by a page that arrives.
    EXPECT_EQ(historyIds(*all), (QStringList { "a" }));
}

TEST(OrdersHistoryControllerTest, AReReadOrderLeavesTabsItNoLongerFitsAndMarksNewOnesStale)
{
    HistoryTabs tabs;
    // Order p is verified with its delivery pending, so it belongs to the pending tab. Once it is
    // re-read as delivered it fits the paid tab, which does not list it yet.
    const MembershipPurchaseOrder delivering = historyOrder("p", "paid_purchase", "verified", "pending");
    tabs.show(OrderHistoryFilter::all, { historyOrder("a"), delivering });
    tabs.show(OrderHistoryFilter::pending, { delivering });
    tabs.show(OrderHistoryFilter::paid, { historyOrder("a") });
    tabs.show(OrderHistoryFilter::refunded, {});
    std::shared_ptr<OrdersHistoryController> pending = tabs.tab(OrderHistoryFilter::pending);

    auto reading = pending->refreshViewedOrder(QStringLiteral("p"));
    ASSERT_EQ(tabs.repository->orders.size(), 1u);
    EXPECT_EQ(tabs.repository->orders.front().orderId, QStringLiteral("p"));
    // The default arguments make this the delivered form of p, and the one reply is applied to all
    // tabs of the session.
    tabs.repository->orders.front().answer.complete(historyOrder("p"));
    testsupport::runTask(std::move(reading));

    EXPECT_TRUE(pending->state().orders.isEmpty());
    const OrdersHistoryState &all = tabs.tab(OrderHistoryFilter::all)->state();
    // In the full list p is replaced at its own place, index 1, so the count stays 2 and the list
    // still counts as loaded.
    ASSERT_EQ(all.orders.size(), 2);
    EXPECT_EQ(all.orders[1].delivery, DeliveryState::delivered);
    EXPECT_TRUE(all.loaded);
    const OrdersHistoryState &paid = tabs.tab(OrderHistoryFilter::paid)->state();
    EXPECT_EQ(historyIds(*tabs.tab(OrderHistoryFilter::paid)), (QStringList { "a" }));
    // The paid tab now lacks an order that fits it. It is not inserted there; the tab keeps a and
    // is marked as not loaded, so that a later read can put p in its proper place.
    EXPECT_FALSE(paid.loaded);
    // The order does not fit the refunded tab before or after the change, so that list is still
    // complete and needs no new read.
    EXPECT_TRUE(tabs.tab(OrderHistoryFilter::refunded)->state().loaded);

    // A reply that cannot be read is that order's error; the list stays.
    auto failing = tabs.tab(OrderHistoryFilter::all)->refreshViewedOrder(QStringLiteral("a"));
    tabs.repository->orders.back().answer.fail(
        ApiException(ApiExceptionType::invalidResponse, QStringLiteral("会员支付数据暂时无法读取，请重试")));
    testsupport::runTask(std::move(failing));
    const OrdersHistoryState &after = tabs.tab(OrderHistoryFilter::all)->state();
    EXPECT_EQ(after.orders.size(), 2);
    EXPECT_EQ(after.message(), QStringLiteral("会员支付数据暂时无法读取，请重试"));
    // The error is stored as a pair under the order's id, so it belongs to that order and does not
    // mark the list itself as failed.
    ASSERT_EQ(after.orderErrorMessages.size(), 1);
    EXPECT_EQ(after.orderErrorMessages.front().first, QStringLiteral("a"));
}

TEST(OrdersHistoryControllerTest, AfterSignOutLateRepliesChangeNothing)
{
    HistoryTabs tabs;
    std::shared_ptr<OrdersHistoryController> all = tabs.tab(OrderHistoryFilter::all);
    tabs.show(OrderHistoryFilter::all, { historyOrder("a") });
    auto reading = all->refresh();
    ScriptedHistoryRepository::ListCall *call = tabs.repository->waitingList(OrderHistoryFilter::all);
    ASSERT_NE(call, nullptr);
    Completer<MembershipOrdersPage> late = call->answer;

    // An identity without a user stands for the signed-out session. It is put in place before the
    // reply is released, which makes the reply late.
    g_historyIdentity = SessionIdentity { 2, std::nullopt };
    tabs.container.invalidate(historyIdentitySource);
    late.complete(historyPage({ historyOrder("b") }));
    testsupport::runTask(std::move(reading));
    EXPECT_FALSE(all->isCurrent());
    // The old controller is still held by the test and keeps what it had: b is not taken in,
    // although its request succeeded.
    EXPECT_EQ(historyIds(*all), (QStringList { "a" }));

    // The signed-out lists read nothing.
    std::shared_ptr<OrdersHistoryController> fresh = tabs.tab(OrderHistoryFilter::all);
    // The provider built a new controller for the new identity, so the old one cannot be reached
    // through the container any more.
    EXPECT_NE(fresh, all);
    const size_t asked = tabs.repository->lists.size();
    testsupport::runTask(fresh->loadForDisplay());
    EXPECT_EQ(tabs.repository->lists.size(), asked);
}

TEST(OrdersHistoryControllerTest, FilterMembershipFollowsTheOrdersFacts)
{
    const struct {
        MembershipPurchaseOrder order;
        // Pending means the payment is not settled yet or a verified order is not delivered, so
        // row 3 is both pending and paid. A closed order is in none of the four. A partial refund
        // puts row 6 in refunded without taking it out of paid, while a refund that is only
        // pending, as in row 8, does not count.
        bool pending, paid, trial, refunded;
    } cases[] = {
        { historyOrder("1", "paid_purchase", "unverified", "not_started"), true, false, false, false },
        { historyOrder("2", "paid_purchase", "unknown", "not_started"), true, false, false, false },
        { historyOrder("3", "paid_purchase", "verified", "retrying"), true, true, false, false },
        { historyOrder("4", "paid_purchase", "verified", "delivered"), false, true, false, false },
        { historyOrder("5", "free_trial", "verified", "delivered"), false, false, true, false },
        { historyOrder("6", "paid_purchase", "verified", "delivered", "partial"), false, true, false, true },
        { historyOrder("7", "paid_purchase", "closed", "not_started"), false, false, false, false },
        { historyOrder("8", "paid_purchase", "verified", "delivered", "pending"), false, true, false, false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.order.orderId.toStdString());
        EXPECT_TRUE(OrdersHistoryController::matchesFilter(OrderHistoryFilter::all, row.order));
        EXPECT_EQ(OrdersHistoryController::matchesFilter(OrderHistoryFilter::pending, row.order), row.pending);
        EXPECT_EQ(OrdersHistoryController::matchesFilter(OrderHistoryFilter::paid, row.order), row.paid);
        EXPECT_EQ(OrdersHistoryController::matchesFilter(OrderHistoryFilter::trial, row.order), row.trial);
        EXPECT_EQ(OrdersHistoryController::matchesFilter(OrderHistoryFilter::refunded, row.order), row.refunded);
    }
}

TEST(OrdersHistoryControllerTest, TheOneOrderReadNeedsASignedInUser)
{
    HistoryTabs tabs;
    // Has to come after the HistoryTabs constructor, which sets a signed-in identity, and before
    // the detail provider is first listened to.
    g_historyIdentity = SessionIdentity { 2, std::nullopt };
    tabs.container.invalidate(historyIdentitySource);
    ProviderSubscription kept = tabs.container.listen(orderDetailProvider(QStringLiteral("o-1")), [](const auto &, const auto &) {});
    std::shared_ptr<OrderDetailRead> read = tabs.container.read(orderDetailProvider(QStringLiteral("o-1")).notifier());
    testsupport::runTask(read->reload());
    ASSERT_TRUE(read->failed());
    try {
        // The stored error is an exception pointer, and rethrowing it is the way to look inside.
        // Any type other than ApiException passes this catch and fails the test.
        std::rethrow_exception(read->error());
    } catch (const ApiException &failure) {
        EXPECT_EQ(failure.type(), ApiExceptionType::unauthorized);
        EXPECT_EQ(failure.message(), QStringLiteral("请登录后查看购买记录"));
    }
    EXPECT_FALSE(read->lastKnown());
    // The refusal is made before the repository is asked, so without a user no order id is sent.
    EXPECT_TRUE(tabs.repository->orders.empty());
}

// The one-order read the detail and progress screens share keeps the last known order while it reads again and
// through a transient failure, and forgets it on any other failure, also when a transient one follows.
TEST(OrdersHistoryControllerTest, TheOneOrderReadKeepsItsOrderOnlyThroughTransientFailures)
{
    HistoryTabs tabs;
    const QString id = QStringLiteral("o-1");
    ProviderSubscription kept = tabs.container.listen(orderDetailProvider(id), [](const auto &, const auto &) {});
    std::shared_ptr<OrderDetailRead> read = tabs.container.read(orderDetailProvider(id).notifier());
    EXPECT_EQ(tabs.container.read(orderDetailProvider(id).notifier()), read) << "one read per order and session";
    EXPECT_TRUE(read->loading());

    // Starts a reload and settles it with the failure, or with a good order when none is given. A
    // failed assertion in here leaves only the lambda, not the test.
    const auto answer = [&](const std::optional<ApiException> &failure) {
        auto reading = read->reload();
        EXPECT_TRUE(read->loading());
        ASSERT_FALSE(tabs.repository->orders.empty());
        // The deque keeps every earlier call, so the one made by this reload is the last.
        Completer<MembershipPurchaseOrder> reply = tabs.repository->orders.back().answer;
        if (failure)
            reply.fail(*failure);
        else
            reply.complete(historyOrder(id));
        testsupport::runTask(std::move(reading));
    };
    const ApiException down(ApiExceptionType::connection, QStringLiteral("网络连接失败"));
    const ApiException busy(ApiExceptionType::business, QStringLiteral("服务繁忙"), 50001, std::nullopt, 502);
    const ApiException denied(ApiExceptionType::business, QStringLiteral("无权查看"), 40301, std::nullopt, 403);
    const ApiException unreadable(ApiExceptionType::invalidResponse, QStringLiteral("会员支付数据暂时无法读取，请重试"));
    // The error type alone does not decide: busy and denied are both business errors, yet the one
    // with status 502 keeps the order and the one with 403 drops it.
    const struct {
        const char *name;
        ApiException failure;
        bool kept;
    } cases[] = { { "connection", down, true }, { "status 502", busy, true }, { "denial", denied, false },
        { "unreadable answer", unreadable, false } };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Each row begins with a good read, so that an order is known before the failure and the
        // row does not depend on what the previous one left.
        answer(std::nullopt);
        ASSERT_TRUE(read->holdsValue());
        answer(row.failure);
        EXPECT_TRUE(read->failed());
        EXPECT_EQ(read->lastKnown().has_value(), row.kept);
        // A transient failure after it brings nothing back.
        answer(down);
        EXPECT_EQ(read->lastKnown().has_value(), row.kept);
    }

    // Another session identity starts with nothing known.
    answer(std::nullopt);
    // The last read succeeded, so the old object knows an order. Only a separate object for the
    // new user keeps that order from showing up in the next session.
    g_historyIdentity = SessionIdentity { 2, QStringLiteral("u2") };
    tabs.container.invalidate(historyIdentitySource);
    std::shared_ptr<OrderDetailRead> next = tabs.container.read(orderDetailProvider(id).notifier());
    EXPECT_NE(next, read);
    EXPECT_FALSE(next->lastKnown());
}

} // namespace
