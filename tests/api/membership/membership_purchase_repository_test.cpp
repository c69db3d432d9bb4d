/*
 * Drives the membership purchase repository against a fake server and checks what goes out
 * (method, encoded path, query, body, idempotency key) and what comes back (decoded records or
 * exceptions). The fixture registers a catch-all route first; a test that needs a particular reply
 * registers an exact route on top, and that route must win over the catch-all. A call is run to
 * completion with runTask or failureOf, and the assertions then read the server's recorded
 * requests, so a check on the latest request has to come before the next call. Routing options
 * passed to the fixture decide which path prefix the repository uses, and several tests compare
 * the default routing with the App Store one.
 */
#include "api/membership/membership_purchase_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "support/failure_of.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// Builds an order without the window fields, so tests can use it where a plain order is right and
// also where a windowed one is required. The id is a parameter because order reads compare it with
// the id asked for.
Json repositoryOrder(const char *orderId)
{
    return Json { { "order_id", orderId }, { "product_id", "membership_month" }, { "channel", "wechat_app" },
        { "kind", "paid_purchase" }, { "verification", "unverified" }, { "delivery", "not_started" }, { "refund", "none" },
        { "created_at", "2024-05-01T00:00:00Z" }, { "server_time", "2024-05-01T00:00:00Z" }, { "source_state", "none" },
        { "stage", "ready_to_launch" }, { "can_continue", true } };
}

// Adds the policy and the expiry, 15 minutes after created_at, to the plain order. These two
// fields are the whole difference between the records, so a test that passes with one and fails
// with the other depends on them alone.
Json repositoryWindowedOrder(const char *orderId)
{
    Json order = repositoryOrder(orderId);
    order["intent_policy"] = "fixed_window_15m_v1";
    order["continuation_expires_at"] = "2024-05-01T00:15:00Z";
    return order;
}

const Json kRepositoryOperation { { "state", "accepted" }, { "operation_id", "op-1" } };
// The reply is the same for every launch: its intent_id stays "in 1" even when the routing test
// prepares a launch for "i-1", so those tests rely on the two ids not being compared.
const Json kRepositoryLaunch { { "operation_id", "op-2" }, { "intent_id", "in 1" }, { "order_id", "o-1" },
    { "attempt_id", "a-1" }, { "authorization", "auth" }, { "expires_at", "2024-05-01T00:10:00Z" },
    { "confirmation_revision", "conf-1" } };
const Json kRepositoryRestore { { "operation_id", "op-3" }, { "state", "accepted" }, { "system_complete", false },
    { "received_count", 0 }, { "processed_count", 0 }, { "active_count", 0 }, { "expired_count", 0 },
    { "conflict_count", 0 }, { "error_count", 0 } };

// Supplies the fake server with default answers and a loader for the App Store statement, so a
// test only has to register the replies it cares about.
struct PurchaseRepositoryFixture : testsupport::NetworkClientFixture {
    PurchaseRepositoryFixture()
    {
        // The App Store paths carry a statement; this one's payload is {"receiptType":"Sandbox"}.
        appTransactionLoader = []() -> QCoro::Task<QString> {
            // The statement is three parts joined by dots, and the middle part is the JSON in
            // URL-safe Base64 without padding. The receiptType in it is what the membership test
            // later sees as the display environment, so changing it changes that result.
            co_return QStringLiteral("e30.") + QString::fromLatin1(QByteArray(R"({"receiptType":"Sandbox"})")
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) + QStringLiteral(".sig");
        };
        // Must run before a test adds its own routes, which are meant to take precedence over this
        // fallback.
        answerEverything();
    }
    // A derived destructor body runs before the base is destroyed, so the server and client
    // inherited from the base still exist while requests are being ended.
    ~PurchaseRepositoryFixture() { endRequests(); }

    // Each route answers with a record its decoder takes, whatever the prefix.
    void answerEverything()
    {
        // Matches any method and any path, then picks a record from the path's ending. Testing
        // endings instead of whole paths lets one handler serve all routings:
        // /api/v1/payments/apple/restores and /api/v1/payments/apple/v3/payments/apple/restores
        // get the same reply.
        server.onPrefix(QStringLiteral("*"), QStringLiteral("/"), [](const RecordedRequest &request) {
            const QString &path = request.path;
            if (path.endsWith(u"/launch-authorizations"))
                return FakeResponse::envelope(kRepositoryLaunch);
            if (path.endsWith(u"/payments/apple/restores"))
                return FakeResponse::envelope(kRepositoryRestore);
            // Has to be tested before the /payment-orders/ check, because
            // /me/payment-orders/o-1/reconcile contains that text too. The id "other" matches no
            // order the tests ask for, which shows that a reconcile reply is accepted whatever its
            // id.
            if (path.endsWith(u"/reconcile"))
                return FakeResponse::envelope(repositoryOrder("other"));
            // Answers with id o-1 for any order asked, so a read of another id meets a mismatch
            // unless the test registers its own route. A path with /windowed/ in it gets the
            // record that carries the window fields.
            if (path.contains(u"/payment-orders/"))
                return FakeResponse::envelope(path.contains(u"/windowed/") ? repositoryWindowedOrder("o-1") : repositoryOrder("o-1"));
            // The list path has no slash after payment-orders, so the check above does not catch
            // it.
            if (path.endsWith(u"/payment-orders"))
                return FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false } });
            // Everything left over gets an accepted operation: creating an intent, and reading an
            // operation or an intent decision. Quotes, catalogs and membership would land here as
            // well, which is why tests that decode those register exact routes.
            return FakeResponse::envelope(kRepositoryOperation);
        });
    }

    // Each call builds a new repository on the fixture's client, so one test can hold a default
    // and an App Store repository side by side and see the requests of both in one server log.
    NetworkMembershipPurchaseRepository repository(MembershipPurchaseRouting routing = {})
    {
        return NetworkMembershipPurchaseRepository(client(), routing);
    }

    // Needs at least one recorded request, since last() on an empty list is not allowed.
    const RecordedRequest &last() const { return server.requests().last(); }
    // The path is in its percent-encoded form and leaves out the query, which tests check
    // separately through query or rawQuery.
    QString lastLine() const { return last().method + u' ' + last().path; }
};

// Gives every command the same operation id, which is the value the write test expects in the
// Idempotency-Key header.
PurchaseCommand repositoryCommand(Json payload)
{
    return PurchaseCommand(QStringLiteral("2f0c6c1e-4a4b-4e0b-9f54-2d1f6f3c2a10"), std::move(payload));
}

TEST(PurchaseCommandTest, CarriesItsOperationIdInsideAFrozenPayload)
{
    Json payload { { "operation_id", "stale" }, { "quote_id", "q1" }, { "legal_versions", Json { { "terms", "t1" } } },
        { "list", Json::array({ 1, 2 }) } };
    // The stale operation_id in the payload gives way to op-9 but keeps its first position. The
    // text comparison below therefore checks key order as well as values.
    const PurchaseCommand command(QStringLiteral("op-9"), payload);
    EXPECT_EQ(command.payload().dump(),
        R"({"operation_id":"op-9","quote_id":"q1","legal_versions":{"terms":"t1"},"list":[1,2]})")
        << "replaced in place, the order kept";
    // The edits touch a top-level value, a nested object and a nested array, so a command that
    // shared any level with the caller's payload would show the change.
    payload["quote_id"] = "changed";
    payload["legal_versions"]["terms"] = "changed";
    payload["list"].push_back(3);
    EXPECT_EQ(command.payload().at("quote_id"), "q1");
    EXPECT_EQ(command.payload().at("legal_versions").at("terms"), "t1");
    EXPECT_EQ(command.payload().at("list").size(), 2U);

    const PurchaseCommand added(QStringLiteral("op-1"), Json { { "kind", "restore_apple" } });
    EXPECT_EQ(added.payload().dump(), R"({"kind":"restore_apple","operation_id":"op-1"})") << "added last";
    // A command counts as windowed only on an exact policy match: a missing intent_policy and the
    // v2 name both give false.
    EXPECT_FALSE(added.windowed());
    EXPECT_TRUE(PurchaseCommand(QStringLiteral("op"), Json { { "intent_policy", "fixed_window_15m_v1" } }).windowed());
    EXPECT_FALSE(PurchaseCommand(QStringLiteral("op"), Json { { "intent_policy", "fixed_window_15m_v2" } }).windowed());
}

TEST(NetworkMembershipPurchaseRepositoryTest, WritesSendThePayloadUnderTheOperationIdAsIdempotencyKey)
{
    PurchaseRepositoryFixture f;
    NetworkMembershipPurchaseRepository repository = f.repository();
    // Carries the window policy and the apple_iap channel while the repository uses default
    // routing. The expected path is still the plain purchase-intents one, so the routing, not the
    // payload, selects the App Store endpoints.
    const PurchaseCommand intent = repositoryCommand(Json { { "quote_id", "q1" }, { "product_id", "membership_month" },
        { "channel", "apple_iap" }, { "catalog_revision", "cat-1" }, { "legal_versions", Json { { "terms", "t1" } } },
        { "intent_policy", "fixed_window_15m_v1" } });
    // The calls capture the repository and commands by reference and the command is held as a
    // pointer, so those locals must outlive the table. They are declared before it for that
    // reason.
    struct Case {
        const char *name;
        std::function<void()> call;
        QString line;
        const PurchaseCommand *command;
    };
    const PurchaseCommand launch = repositoryCommand(Json { { "confirmation_revision", "conf-1" } });
    const PurchaseCommand reconcile = repositoryCommand(Json::object());
    const PurchaseCommand restore = repositoryCommand(Json { { "kind", "restore_apple" } });
    // The ids with a space and a slash check that an id stays one path segment: "in 1" becomes
    // in%201 and "o/1" becomes o%2F1. An unescaped slash would add a segment and address another
    // route.
    const std::vector<Case> cases = {
        { "intent, windowed but not routed through the App Store",
            [&] { EXPECT_EQ(testsupport::runTask(repository.createIntent(intent)).state, QStringLiteral("accepted")); },
            QStringLiteral("POST /api/v1/payments/purchase-intents"), &intent },
        { "launch",
            [&] { EXPECT_EQ(testsupport::runTask(repository.prepareLaunch(QStringLiteral("in 1"), launch)).attemptId, "a-1"); },
            QStringLiteral("POST /api/v1/payments/purchase-intents/in%201/launch-authorizations"), &launch },
        { "reconcile, the reply's id not checked",
            [&] { EXPECT_EQ(testsupport::runTask(repository.reconcileOrder(QStringLiteral("o/1"), reconcile)).orderId, "other"); },
            QStringLiteral("POST /api/v1/me/payment-orders/o%2F1/reconcile"), &reconcile },
        { "restore", [&] { (void)testsupport::runTask(repository.registerRestore(restore)); },
            QStringLiteral("POST /api/v1/payments/apple/restores"), &restore },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        EXPECT_EQ(f.lastLine(), c.line);
        EXPECT_EQ(f.last().header("Idempotency-Key"), QByteArray("2f0c6c1e-4a4b-4e0b-9f54-2d1f6f3c2a10"));
        // Compares the whole text, so the body must be the command's payload with its operation_id
        // and key order intact, and nothing added by the repository.
        EXPECT_EQ(f.last().body.toStdString(), c.command->payload().dump());
    }
}

TEST(NetworkMembershipPurchaseRepositoryTest, ReadsAndTheQuoteCarryNoIdempotencyKey)
{
    PurchaseRepositoryFixture f;
    NetworkMembershipPurchaseRepository repository = f.repository();
    // The fallback would answer this POST with an operation record, which has none of the quote's
    // fields, so the quote needs its own reply.
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/payments/purchase-quotes"),
        FakeResponse::envelope(Json { { "quote_id", "q1" }, { "expires_at", "2024-05-01T00:15:00Z" },
            { "product_id", "membership_year" }, { "channel", "wechat_app" }, { "catalog_revision", "cat-1" },
            { "mode", "paid" }, { "allowed", false }, { "legal_versions", Json::object() } }));
    (void)testsupport::runTask(repository.quote(QStringLiteral("membership_year"), PaymentChannel::wechatApp,
        QStringLiteral("cat-1"), { { QStringLiteral("terms"), QStringLiteral("t1") } }));
    EXPECT_EQ(f.lastLine(), QStringLiteral("POST /api/v1/payments/purchase-quotes"));
    // The call passes terms t1, yet the expected body has no legal_versions key.
    EXPECT_EQ(f.last().body.toStdString(), R"({"product_id":"membership_year","channel":"wechat_app","catalog_revision":"cat-1"})")
        << "legal versions only under App Store routing";
    EXPECT_FALSE(f.last().hasHeader("Idempotency-Key"));

    (void)testsupport::runTask(repository.readOperation(QStringLiteral("op 1")));
    EXPECT_EQ(f.lastLine(), QStringLiteral("GET /api/v1/me/membership-operations/op%201"));
    (void)testsupport::runTask(repository.readIntentDecision(QStringLiteral("op-1")));
    EXPECT_EQ(f.lastLine(), QStringLiteral("GET /api/v1/me/membership-operations/op-1")) << "the operation read stands in";
    (void)testsupport::runTask(repository.readWindowedIntentDecision(QStringLiteral("op-1")));
    // The windowed decision read goes to its own endpoint even under default routing, unlike the
    // plain decision read above, which falls back to the operation path.
    EXPECT_EQ(f.lastLine(), QStringLiteral("GET /api/v1/windowed/payments/purchase-intent-decisions/op-1"));
    (void)testsupport::runTask(repository.readWindowedOperation(QStringLiteral("op-1")));
    EXPECT_EQ(f.lastLine(), QStringLiteral("GET /api/v1/windowed/me/membership-operations/op-1"));
    EXPECT_FALSE(f.last().hasHeader("Idempotency-Key"));
}

TEST(NetworkMembershipPurchaseRepositoryTest, CatalogAndOrderListQueries)
{
    PurchaseRepositoryFixture f;
    // One reply is registered under both the plain and the App Store path, so the two repositories
    // differ only in the request they send.
    const FakeResponse catalog = FakeResponse::envelope(Json { { "catalog_revision", "c" }, { "benefits_version", "b" },
        { "sales_enabled", false }, { "query_enabled", true }, { "restore_enabled", false }, { "manage_enabled", false },
        { "support_enabled", true }, { "trial_enabled", false }, { "plans", Json::array() }, { "legal_versions", Json::object() } });
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/membership/catalog"), catalog);
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/payments/apple/v3/membership/catalog"), catalog);
    // Terms come before privacy, the reverse of alphabetical order, and the App Store query below
    // expects them in this order. The space in "t 1" checks that the value survives encoding, as
    // the recorded query is compared in decoded form.
    const MembershipTextMap versions { { QStringLiteral("terms"), QStringLiteral("t 1") },
        { QStringLiteral("privacy"), QStringLiteral("p2") } };
    NetworkMembershipPurchaseRepository plain = f.repository();
    (void)testsupport::runTask(plain.loadCatalog(versions));
    EXPECT_EQ(f.lastLine(), QStringLiteral("GET /api/v1/membership/catalog"));
    EXPECT_TRUE(f.last().rawQuery.isEmpty()) << "no query in this configuration, even with versions";

    (void)testsupport::runTask(plain.listOrders(OrderHistoryFilter::all, std::nullopt));
    EXPECT_EQ(f.lastLine(), QStringLiteral("GET /api/v1/me/payment-orders"));
    // With no cursor the parameter is left out altogether instead of being sent empty. The page
    // limit of 20 comes from the repository, as the caller passes none.
    EXPECT_EQ(f.last().query, (QList<QPair<QString, QString>> { { "filter", "all" }, { "limit", "20" } }));
    (void)testsupport::runTask(plain.listOrders(OrderHistoryFilter::refunded, QStringLiteral("c-2")));
    EXPECT_EQ(f.last().query,
        (QList<QPair<QString, QString>> { { "filter", "refunded" }, { "limit", "20" }, { "cursor", "c-2" } }));

    NetworkMembershipPurchaseRepository apple = f.repository({ .appleV3 = true });
    (void)testsupport::runTask(apple.loadCatalog(versions));
    EXPECT_EQ(f.last().query, (QList<QPair<QString, QString>> { { "terms_version", "t 1" }, { "privacy_version", "p2" } }));
    (void)testsupport::runTask(apple.listOrders(OrderHistoryFilter::pending, QStringLiteral("c")));
    // App Store routing appends the window policy after the cursor. The lists are compared in
    // order, so moving a parameter breaks this check.
    EXPECT_EQ(f.last().query, (QList<QPair<QString, QString>> { { "filter", "pending" }, { "limit", "20" },
                                  { "cursor", "c" }, { "intent_policy", "fixed_window_15m_v1" } }));
}

TEST(NetworkMembershipPurchaseRepositoryTest, AnOrderReadMustAnswerForTheOrderAsked)
{
    PurchaseRepositoryFixture f;
    NetworkMembershipPurchaseRepository repository = f.repository();
    // The route is registered under the encoded path while the record holds the raw id. The read
    // succeeds because the reply is compared with the id the caller passed, "o 1", and not with
    // its encoded form.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/payment-orders/o%201"),
        FakeResponse::envelope(repositoryOrder("o 1")));
    EXPECT_EQ(testsupport::runTask(repository.loadOrder(QStringLiteral("o 1"))).orderId, QStringLiteral("o 1"));

    // True only when the call throws an ApiException with both the expected type and the exact
    // message. A call that returns normally gives false, and an exception of another type passes
    // through and fails the test.
    const auto replyError = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const ApiException &error) {
            return error.type() == ApiExceptionType::invalidResponse && error.message() == u"会员支付数据暂时无法读取，请重试";
        }
        return false;
    };
    // The fallback replies with o-1 here, so asking for o-2 is enough to cause the mismatch.
    EXPECT_TRUE(replyError([&] { (void)testsupport::runTask(repository.loadOrder(QStringLiteral("o-2"))); }))
        << "a reply for another order";
    EXPECT_TRUE(replyError([&] { (void)testsupport::runTask(repository.loadOrder(QStringLiteral("O-1"))); }))
        << "ids are compared exactly";
    // Replaces the fallback's windowed record with a plain one under the right id, so the failure
    // can come only from the absent window fields and not from the id check.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/windowed/me/payment-orders/o-1"),
        FakeResponse::envelope(repositoryOrder("o-1")));
    EXPECT_TRUE(replyError([&] { (void)testsupport::runTask(repository.loadWindowedOrder(QStringLiteral("o-1"))); }))
        << "a windowed read answered by an order without the window";
}

TEST(NetworkMembershipPurchaseRepositoryTest, UnderAppStoreRoutingAWindowedOrderIsReadAgainThroughTheWindow)
{
    PurchaseRepositoryFixture f;
    // Only the first read is registered. Its reply is windowed, which sends the repository to the
    // /windowed/ path, where the fallback answers with a windowed o-1 as well.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/payments/apple/v3/me/payment-orders/o-1"),
        FakeResponse::envelope(repositoryWindowedOrder("o-1")));
    NetworkMembershipPurchaseRepository apple = f.repository({ .appleV3 = true });
    const MembershipPurchaseOrder order = testsupport::runTask(apple.loadOrder(QStringLiteral("o-1")));
    EXPECT_EQ(order.intentPolicy, QStringLiteral("fixed_window_15m_v1"));
    // An ASSERT rather than an EXPECT, because the next line indexes the second-to-last request
    // and would go out of range with fewer than two.
    ASSERT_GE(f.server.requests().size(), 2);
    EXPECT_EQ(f.server.requests()[f.server.requests().size() - 2].path, QStringLiteral("/api/v1/payments/apple/v3/me/payment-orders/o-1"));
    EXPECT_EQ(f.last().path, QStringLiteral("/api/v1/payments/apple/v3/windowed/me/payment-orders/o-1"));

    // Empties the request log so that the count below covers the plain repository's read alone.
    f.server.clear();
    NetworkMembershipPurchaseRepository plain = f.repository();
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/payment-orders/o-1"),
        FakeResponse::envelope(repositoryWindowedOrder("o-1")));
    (void)testsupport::runTask(plain.loadOrder(QStringLiteral("o-1")));
    EXPECT_EQ(f.server.requests().size(), 1) << "without App Store routing the first read is the answer";
}

TEST(NetworkMembershipPurchaseRepositoryTest, RoutingPrefixesEveryPathAndTheAppStoreSwitchWins)
{
    struct Case {
        const char *name;
        MembershipPurchaseRouting routing;
        const char *prefix;
    };
    // The last case turns both switches on and expects the App Store prefix alone: the prefixes
    // are neither joined nor chosen by the order of the fields.
    const std::vector<Case> cases = {
        { "off", {}, "" },
        { "android", { .android = true }, "/payments/android/v1" },
        { "apple", { .appleV3 = true }, "/payments/apple/v3" },
        { "both", { .appleV3 = true, .android = true }, "/payments/apple/v3" },
    };
    // The two commands differ in whether they carry the window policy, which decides between the
    // windowed and the plain endpoint once App Store routing is on.
    const PurchaseCommand windowed = repositoryCommand(Json { { "intent_policy", "fixed_window_15m_v1" } });
    const PurchaseCommand open = repositoryCommand(Json { { "confirmation_revision", "c" } });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseRepositoryFixture f;
        NetworkMembershipPurchaseRepository repository = f.repository(c.routing);
        const QString prefix = QStringLiteral("/api/v1") + QString::fromLatin1(c.prefix);
        const bool apple = c.routing.appleV3;
        // route() returns the path without /api/v1, so "/x" becomes "/payments/android/v1/x" under
        // Android routing. The recorded paths below include the base, hence the separate prefix
        // variable.
        EXPECT_EQ(repository.route(QStringLiteral("/x")), QString::fromLatin1(c.prefix) + QStringLiteral("/x"));

        (void)testsupport::runTask(repository.registerRestore(open));
        // The restore path keeps its own /payments/apple part after the routing prefix, so even
        // the Android case posts to /api/v1/payments/android/v1/payments/apple/restores.
        EXPECT_EQ(f.last().path, prefix + QStringLiteral("/payments/apple/restores"));
        (void)testsupport::runTask(repository.listOrders(OrderHistoryFilter::all, std::nullopt));
        EXPECT_EQ(f.last().path, prefix + QStringLiteral("/me/payment-orders"));
        (void)testsupport::runTask(repository.createIntent(windowed));
        // App Store routing changes the endpoint name as well as the prefix: a windowed intent
        // goes to /windowed/payments/purchase-intent-decisions. Android routing keeps
        // purchase-intents and ignores the window policy.
        EXPECT_EQ(f.last().path,
            prefix + (apple ? QStringLiteral("/windowed/payments/purchase-intent-decisions") : QStringLiteral("/payments/purchase-intents")));
        (void)testsupport::runTask(repository.createIntent(open));
        EXPECT_EQ(f.last().path,
            prefix + (apple ? QStringLiteral("/payments/purchase-intent-decisions") : QStringLiteral("/payments/purchase-intents")));
        (void)testsupport::runTask(repository.readIntentDecision(QStringLiteral("op-1")));
        EXPECT_EQ(f.last().path,
            prefix + (apple ? QStringLiteral("/payments/purchase-intent-decisions/op-1") : QStringLiteral("/me/membership-operations/op-1")));
        (void)testsupport::runTask(repository.prepareLaunch(QStringLiteral("i-1"), windowed));
        // The /windowed segment sits between the routing prefix and the rest of the path, and
        // appears only when the command is windowed and App Store routing is on.
        EXPECT_EQ(f.last().path, prefix + (apple ? QStringLiteral("/windowed") : QString())
                + QStringLiteral("/payments/purchase-intents/i-1/launch-authorizations"));
        (void)testsupport::runTask(repository.prepareLaunch(QStringLiteral("i-1"), open));
        EXPECT_EQ(f.last().path, prefix + QStringLiteral("/payments/purchase-intents/i-1/launch-authorizations"));
        (void)testsupport::runTask(repository.reconcileOrder(QStringLiteral("o-1"), open));
        EXPECT_EQ(f.last().path, prefix + QStringLiteral("/me/payment-orders/o-1/reconcile"));
    }
}

TEST(NetworkMembershipPurchaseRepositoryTest, MembershipReadHasNoDisplayEnvironmentInThisConfiguration)
{
    PurchaseRepositoryFixture f;
    // The reply names a display environment on purpose, so that the empty result below proves the
    // field is ignored and not merely absent.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/membership"),
        FakeResponse::envelope(Json { { "entitlement_revision", "r" }, { "server_time", "2024-05-01T00:00:00Z" },
            { "active_now", false }, { "purchase_eligible", false }, { "future_intervals", Json::array() },
            { "sources", Json::array() }, { "display_environment", "sandbox" } }));
    NetworkMembershipPurchaseRepository repository = f.repository();
    const MembershipStatus status = testsupport::runTask(repository.loadMembership());
    EXPECT_EQ(f.lastLine(), QStringLiteral("GET /api/v1/me/membership"));
    EXPECT_TRUE(f.last().rawQuery.isEmpty());
    EXPECT_FALSE(status.displayEnvironment) << "never read from the reply";

    // This reply leaves display_environment out, so the sandbox value can come only from the
    // fixture's statement, whose receiptType is "Sandbox".
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/payments/apple/v3/me/membership"),
        FakeResponse::envelope(Json { { "entitlement_revision", "r" }, { "server_time", "2024-05-01T00:00:00Z" },
            { "active_now", false }, { "purchase_eligible", false }, { "future_intervals", Json::array() },
            { "sources", Json::array() } }));
    NetworkMembershipPurchaseRepository apple = f.repository({ .appleV3 = true });
    EXPECT_EQ(testsupport::runTask(apple.loadMembership()).displayEnvironment, QStringLiteral("sandbox"))
        << "the environment of the statement sent with this read";
}

TEST(NetworkMembershipPurchaseRepositoryTest, ServerAndRecordFailuresReachTheCallerUnchanged)
{
    PurchaseRepositoryFixture f;
    NetworkMembershipPurchaseRepository repository = f.repository();
    // The HTTP status is 200 and the failure lies in the envelope's code, so the exception must
    // come from reading the body. Code, message and trace id are then expected exactly as the
    // server sent them.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/payment-orders/o-1"),
        FakeResponse::json(200, Json { { "code", 40301 }, { "message", "无权查看该订单" }, { "data", nullptr }, { "trace_id", "t-9" } }));
    const ApiException denied = testsupport::failureOf<ApiException>(repository.loadOrder(QStringLiteral("o-1")));
    EXPECT_EQ(denied.type(), ApiExceptionType::business);
    EXPECT_EQ(denied.code(), 40301);
    EXPECT_EQ(denied.message(), QStringLiteral("无权查看该订单"));
    EXPECT_EQ(denied.traceId(), QStringLiteral("t-9"));
    EXPECT_EQ(f.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/me/payment-orders/o-1")), 1) << "no retry";

    // The plan pairs membership_quarter with 4 months, a combination the plan record rejects while
    // it is being decoded. The other catalog fields are valid, so the error comes from that pair.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/membership/catalog"),
        FakeResponse::envelope(Json { { "catalog_revision", "c" }, { "benefits_version", "b" }, { "sales_enabled", false },
            { "query_enabled", true }, { "restore_enabled", false }, { "manage_enabled", false }, { "support_enabled", true },
            { "trial_enabled", false }, { "legal_versions", Json::object() },
            { "plans", Json::array({ Json { { "code", "membership_quarter" }, { "months", 4 }, { "sellable", false } } }) } }));
    // The failure is expected with the record's own message, and not replaced by the general
    // unreadable-data message that a mismatched order gives.
    const ClientError argument = testsupport::failureOf<ClientError>(repository.loadCatalog(std::nullopt));
    EXPECT_EQ(argument.message(), QStringLiteral("Product code and cycle must match the member catalog"))
        << "a record's argument error passes the network client as it is";
}

} // namespace
