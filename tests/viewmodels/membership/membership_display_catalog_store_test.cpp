/*
 * Drives a MembershipDisplayCatalogStore through reads that stay pending until the test completes
 * them, so the state in the middle of a refresh can be checked as well as its outcome. In the
 * refresh tests, refresh() starts a read, the fixture answers or fails the oldest pending one, and
 * settle() then runs the returned task to its end before the state, message or price match is
 * checked. The answer has to come before settle(), because the task waits on it. The fixture's
 * `current` flag and dispose() are the two ways a test makes the store give up a result that is
 * still on its way.
 */
#include "async/completer.h"
#include "support/run_task.h"
#include "viewmodels/membership/membership_display_catalog_store.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Amounts are in minor units, so 1800 is CNY 18.00. Without the year price the year plan stays in
// the list with an empty price, which is how a partly priced catalog is made.
MembershipDisplayCatalog storeCatalog(const QString &revision, bool withYear = true)
{
    MembershipDisplayCatalog catalog;
    catalog.catalogRevision = revision;
    catalog.plans = { { QStringLiteral("membership_month"), MembershipMoney::make(1800, QStringLiteral("CNY")) },
        { QStringLiteral("membership_quarter"), MembershipMoney::make(4800, QStringLiteral("CNY")) },
        { QStringLiteral("membership_year"),
            withYear ? std::optional(MembershipMoney::make(16800, QStringLiteral("CNY"))) : std::nullopt } };
    return catalog;
}

// A store whose reads wait for the test to answer them, one completer per read.
struct CatalogStoreFixture {
    // Both callbacks capture this, so the fixture has to stay where it was built. `current` is
    // read at the time of each call, which lets a test change accounts under a running read.
    CatalogStoreFixture()
        : store(
            [this]() -> QCoro::Task<MembershipDisplayCatalog> {
                ++reads;
                Completer<MembershipDisplayCatalog> answer;
                // The queue keeps a copy while the future comes from the local completer, so the
                // tests rely on both sharing one result.
                answers.push_back(answer);
                return answer.future();
            },
            [this] { return current; })
    {
        QObject::connect(&store, &StateHolderBase::stateChanged, [this] { ++notified; });
    }

    // Needs a pending read, since front() on an empty deque is undefined. The completer leaves the
    // queue before it completes, so code resumed by the completion finds the queue already up to
    // date.
    void answer(MembershipDisplayCatalog catalog)
    {
        Completer<MembershipDisplayCatalog> next = answers.front();
        answers.pop_front();
        next.complete(std::move(catalog));
    }
    // Takes the oldest pending read as answer() does, but ends it with an exception.
    void fail(std::exception_ptr error)
    {
        Completer<MembershipDisplayCatalog> next = answers.front();
        answers.pop_front();
        next.fail(std::move(error));
    }
    // Call it after answer() or fail(), unless the refresh has nothing to read, as when the store
    // is no longer current or is disposed.
    void settle(QCoro::Task<void> refreshing) { testsupport::runTask(std::move(refreshing)); }

    bool current = true;
    int reads = 0;
    int notified = 0;
    std::deque<Completer<MembershipDisplayCatalog>> answers;
    // Declared last so that the counters, the flag and the queue its callbacks use are initialised
    // before it and outlive it.
    MembershipDisplayCatalogStore store;
};

// Equal to the quarter plan's price in storeCatalog(), so a mismatch in the tests comes from the
// one argument that was changed.
const MembershipMoney kQuarterPrice = MembershipMoney::make(4800, QStringLiteral("CNY"));

TEST(MembershipDisplayCatalogStoreTest, ReadsOnceAtATimeAndConfirmsOnlyASettledPrice)
{
    CatalogStoreFixture fixture;
    MembershipDisplayCatalogStore &store = fixture.store;
    const QString quarter = QStringLiteral("membership_quarter");
    auto first = store.refresh();
    // Joins the read that is already running, so only one completer is queued and a single answer
    // ends both tasks.
    auto second = store.refresh();
    EXPECT_EQ(fixture.reads, 1) << "one read shared";
    EXPECT_TRUE(store.state().loading);
    EXPECT_EQ(fixture.notified, 1);
    fixture.answer(storeCatalog(QStringLiteral("rev-1")));
    fixture.settle(std::move(first));
    fixture.settle(std::move(second));
    // One notification for the start of loading and one for the result; the second caller adds
    // none.
    EXPECT_EQ(fixture.notified, 2);
    EXPECT_EQ(store.message(), std::nullopt);
    EXPECT_TRUE(store.matchesPrice(quarter, QStringLiteral("rev-1"), kQuarterPrice));
    // From here each check changes one argument of the matching call: the revision, the amount by
    // one minor unit, a missing price, then an unknown plan.
    EXPECT_FALSE(store.matchesPrice(quarter, QStringLiteral("rev-2"), kQuarterPrice));
    EXPECT_FALSE(store.matchesPrice(quarter, QStringLiteral("rev-1"), MembershipMoney::make(4801, QStringLiteral("CNY"))));
    EXPECT_FALSE(store.matchesPrice(quarter, QStringLiteral("rev-1"), std::nullopt));
    EXPECT_FALSE(store.matchesPrice(QStringLiteral("membership_week"), QStringLiteral("rev-1"), kQuarterPrice));

    auto again = store.refresh();
    EXPECT_FALSE(store.matchesPrice(quarter, QStringLiteral("rev-1"), kQuarterPrice)) << "not while a refresh runs";
    fixture.fail(std::make_exception_ptr(ApiException(ApiExceptionType::server, QStringLiteral("x"), std::nullopt,
        std::nullopt, 503)));
    fixture.settle(std::move(again));
    EXPECT_FALSE(store.matchesPrice(quarter, QStringLiteral("rev-1"), kQuarterPrice)) << "not after a failed refresh";
    // A failed refresh separates showing from confirming: the catalog is kept for display while
    // matchesPrice() refuses it until a later read succeeds.
    EXPECT_EQ(store.state().catalog, storeCatalog(QStringLiteral("rev-1"))) << "the older prices stay";

    auto recovered = store.refresh();
    fixture.answer(storeCatalog(QStringLiteral("rev-1")));
    fixture.settle(std::move(recovered));
    EXPECT_TRUE(store.matchesPrice(quarter, QStringLiteral("rev-1"), kQuarterPrice));

    // No refresh or notification happens here, so the refusal shows that matchesPrice() asks the
    // callback when it is called.
    fixture.current = false;
    EXPECT_FALSE(store.matchesPrice(quarter, QStringLiteral("rev-1"), kQuarterPrice)) << "not for another account";
    fixture.settle(store.refresh());
    // The three are the shared first read, the failed one and the recovery. The last refresh()
    // ends without an answer because it never queued a read.
    EXPECT_EQ(fixture.reads, 3) << "a store no longer current reads nothing";
}

TEST(MembershipDisplayCatalogStoreTest, SaysWhyTheFirstLoadOrARefreshFailed)
{
    const QString firstLoad = QStringLiteral("会员价格读取失败，请重新获取");
    const QString refresh = QStringLiteral("会员价格刷新失败，当前显示上次获取的价格，请重新获取");
    // The text "x" appears in no expected message, so the store's wording has to come from the
    // type, code or status.
    const auto api = [](ApiExceptionType type, std::optional<qint64> code, std::optional<int> status) {
        return std::make_exception_ptr(ApiException(type, QStringLiteral("x"), code, std::nullopt, status));
    };
    struct Case {
        const char *name;
        // Selects the refresh wording over the first-load wording, and also tells whether a
        // catalog must survive the failure.
        bool afterSuccess;
        std::exception_ptr error;
        QString expected;
    };
    // The expected text is a prefix plus an optional reason. The code can decide where the type
    // does not: 40102 on a business failure asks for a new sign-in, while a 401 without a code
    // only says the sign-in can't be confirmed. Likewise 50304 under status 200 reads the same as
    // a plain 503. A cancelled read, an ordinary business code and a foreign exception get the
    // prefix alone.
    const std::vector<Case> cases = {
        { "404 first", false, api(ApiExceptionType::business, std::nullopt, 404), firstLoad + QStringLiteral("；价格服务接口暂不可用") },
        { "503 after a success", true, api(ApiExceptionType::server, std::nullopt, 503), refresh + QStringLiteral("；价格服务暂不可用") },
        { "cancelled", false, api(ApiExceptionType::cancelled, std::nullopt, std::nullopt), firstLoad },
        { "unauthorized", true, api(ApiExceptionType::unauthorized, 40101, 200), refresh + QStringLiteral("；登录状态已失效，请重新登录") },
        { "sign-in code on a business failure", false, api(ApiExceptionType::business, 40102, std::nullopt),
            firstLoad + QStringLiteral("；登录状态已失效，请重新登录") },
        { "bare 401", false, api(ApiExceptionType::business, std::nullopt, 401), firstLoad + QStringLiteral("；登录状态暂时无法确认，请稍后重试") },
        { "business 50304", false, api(ApiExceptionType::business, 50304, 200), firstLoad + QStringLiteral("；价格服务暂不可用") },
        { "malformed catalog", true, api(ApiExceptionType::invalidResponse, std::nullopt, std::nullopt),
            refresh + QStringLiteral("；价格响应格式异常") },
        { "connection", false, api(ApiExceptionType::connection, std::nullopt, std::nullopt),
            firstLoad + QStringLiteral("；网络连接失败，请检查网络设置") },
        { "timeout", true, api(ApiExceptionType::timeout, std::nullopt, std::nullopt), refresh + QStringLiteral("；网络请求超时") },
        { "bad certificate", false, api(ApiExceptionType::badCertificate, std::nullopt, std::nullopt),
            firstLoad + QStringLiteral("；网络连接安全校验失败") },
        { "business", false, api(ApiExceptionType::business, 40001, 200), firstLoad },
        { "not an ApiException", false, std::make_exception_ptr(std::runtime_error("boom")), firstLoad },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CatalogStoreFixture fixture;
        if (c.afterSuccess) {
            auto first = fixture.store.refresh();
            fixture.answer(storeCatalog(QStringLiteral("rev-1")));
            fixture.settle(std::move(first));
        }
        auto failing = fixture.store.refresh();
        fixture.fail(c.error);
        fixture.settle(std::move(failing));
        EXPECT_EQ(fixture.store.message(), c.expected);
        ASSERT_TRUE(fixture.store.state().error);
        EXPECT_EQ(fixture.store.state().catalog.has_value(), c.afterSuccess);
    }

    // An exception that is not an ApiException is stored as one of type unknown, with the
    // first-load text as its message rather than "boom".
    CatalogStoreFixture unknown;
    auto failing = unknown.store.refresh();
    unknown.fail(std::make_exception_ptr(std::runtime_error("boom")));
    unknown.settle(std::move(failing));
    EXPECT_EQ(unknown.store.state().error->type(), ApiExceptionType::unknown);
    EXPECT_EQ(unknown.store.state().error->message(), firstLoad);

    // A read that succeeds can still leave a message: the missing year price is enough.
    CatalogStoreFixture partial;
    auto reading = partial.store.refresh();
    partial.answer(storeCatalog(QStringLiteral("rev-1"), false));
    partial.settle(std::move(reading));
    EXPECT_EQ(partial.store.message(), QStringLiteral("部分会员周期价格暂不可用，请重新获取"));
}

TEST(MembershipDisplayCatalogStoreTest, DropsAReadThatEndsAfterTheAccountChangedOrTheStoreWent)
{
    CatalogStoreFixture fixture;
    auto reading = fixture.store.refresh();
    // The account changes between the start of the read and its answer, so the catalog that
    // arrives belongs to the earlier account and is dropped without a second notification.
    fixture.current = false;
    fixture.answer(storeCatalog(QStringLiteral("rev-1")));
    fixture.settle(std::move(reading));
    EXPECT_FALSE(fixture.store.state().catalog);
    EXPECT_EQ(fixture.notified, 1) << "told when the read started only";

    CatalogStoreFixture disposed;
    auto late = disposed.store.refresh();
    // Disposed with a read pending: the late failure must not be recorded, and the refresh after
    // it ends at once without starting a second read.
    disposed.store.dispose();
    disposed.fail(std::make_exception_ptr(std::runtime_error("late")));
    disposed.settle(std::move(late));
    EXPECT_FALSE(disposed.store.state().error);
    disposed.settle(disposed.store.refresh());
    EXPECT_EQ(disposed.reads, 1);
}

TEST(MembershipDisplayCatalogStoreTest, WritesPricesWithTwoDigits)
{
    // Minor units are split at a hundred and the fraction is padded: 990 gives 9.90, and 5 gives
    // 0.05 rather than 0.5.
    EXPECT_EQ(MembershipDisplayCatalogStore::priceText(MembershipMoney::make(990, QStringLiteral("CNY"))),
        QStringLiteral("CNY 9.90"));
    EXPECT_EQ(MembershipDisplayCatalogStore::priceText(MembershipMoney::make(5, QStringLiteral("CNY"))),
        QStringLiteral("CNY 0.05"));
    EXPECT_EQ(MembershipDisplayCatalogStore::priceText(MembershipMoney::make(16800, QStringLiteral("CNY"))),
        QStringLiteral("CNY 168.00"));
}

} // namespace
