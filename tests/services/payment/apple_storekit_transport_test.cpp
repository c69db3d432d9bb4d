/*
 * Runs AppleStoreKitTransport over the channel and an in-process messenger, with a scripted host
 * answering as the native side. A request goes from the transport through the channel and
 * messenger to the host, and the scripted reply comes back to be read into typed values or turned
 * into an error. Events take the opposite way: the host delivers them, and the transport passes
 * them to the callbacks given to observe only if they carry its own lease. Replies are scripted
 * per method name and a later script replaces the earlier one, so each case sets its reply before
 * it calls.
 */
#include "services/payment/apple_storekit_transport.h"

#include "platform/channels/local_platform_messenger.h"
#include "platform/channels/membership_store_kit_channel.h"
#include "platform/channels/platform_channel_error.h"
#include "support/failure_of.h"
#include "support/fake_store_kit_host.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"
#include "utils/json_type_error.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The wire form of one transaction; kReadTransaction below is what reading it must give. The tests
// compare the two, so their values have to change together.
const Json kStoreTransaction
    = {{"transaction_id", "2000001"}, {"product_id", "com.pelvorix.cobo.membership.monthly"}, {"signed_transaction", "a.b.c"}};
const AppleSignedTransaction kReadTransaction{QStringLiteral("2000001"),
    QStringLiteral("com.pelvorix.cobo.membership.monthly"), QStringLiteral("a.b.c")};

// The map is taken by value, so the shared constants stay as they are and each row gets its own
// broken copy.
Json withoutKey(Json map, const char *key)
{
    map.erase(key);
    return map;
}

Json withValue(Json map, const char *key, Json value)
{
    map[key] = std::move(value);
    return map;
}

// Members are built in the order they stand: the host and the channel need the messenger, and the
// transport needs the channel. GoogleTest makes a new fixture object for each test, so scripts and
// recorded calls don't carry over.
class StoreKitTransportTest : public ::testing::Test {
protected:
    std::shared_ptr<LocalPlatformMessenger> messenger = std::make_shared<LocalPlatformMessenger>();
    FakeStoreKitHost host{*messenger};
    MembershipStoreKitChannel channel{messenger};
    AppleStoreKitTransport transport{channel};

    // These fixed arguments reappear in the JSON expected by the purchase test; 3000 is sent as
    // expected_price_minor_units. Only the environment varies, and by default it is absent.
    QCoro::Task<std::optional<AppleSignedTransaction>> buy(std::optional<QString> environment = std::nullopt)
    {
        return transport.purchase(QStringLiteral("token-1"), QStringLiteral("CNY"), std::move(environment), 3000,
            QStringLiteral("143465"), QStringLiteral("com.pelvorix.cobo.membership.monthly"));
    }
};

TEST_F(StoreKitTransportTest, PurchaseSendsTheExpectedFactsInOrderAndReadsEachStatus)
{
    // A pending purchase is no failure: it reads as an empty optional, because there is no
    // transaction to hand over yet.
    host.script(QStringLiteral("purchase"), StoreKitAnswer::success({{"status", "pending"}}));
    EXPECT_EQ(runTask(buy(QStringLiteral("sandbox"))), std::nullopt);
    // The lease is spliced into the literal because the transport makes it and another transport
    // has a different one. The comparison is on the dumped text, so the price must go out as the
    // number 3000, not as a string.
    EXPECT_EQ(host.calls().last().arguments.dump(),
        Json::parse(R"({"product_id":"com.pelvorix.cobo.membership.monthly","app_account_token":"token-1",)"
                    R"("observation_lease":")" + transport.lease().toStdString() + R"(","expected_environment":"sandbox",)"
                    R"("expected_currency":"CNY","expected_price_minor_units":3000,"expected_storefront_id":"143465"})")
            .dump());
    runTask(buy());
    // An absent environment leaves the key out altogether; a key sent with null would still be
    // found by contains.
    EXPECT_FALSE(host.calls().last().arguments.contains("expected_environment"));

    Json verified = kStoreTransaction;
    verified["status"] = "verified";
    host.script(QStringLiteral("purchase"), StoreKitAnswer::success(verified));
    EXPECT_EQ(runTask(buy()), kReadTransaction);

    // The host answers with success here, yet the transport turns this status into a platform
    // error with its own code, so a caller meets a cancellation in the same form as a native
    // refusal.
    host.script(QStringLiteral("purchase"), StoreKitAnswer::success({{"status", "cancelled"}}));
    const auto cancelled = failureOf<PlatformChannelError>(buy());
    EXPECT_EQ(cancelled.kind(), PlatformChannelError::Kind::platform);
    EXPECT_EQ(cancelled.code(), QStringLiteral("purchase_cancelled"));

    // Each row is a successful reply with a wrong shape. An empty id counts as a missing one, and
    // a reply that is no map at all, such as null or a list, must end in the same format error as
    // an unknown status instead of failing in the JSON access.
    const struct {
        const char *name;
        Json reply;
        const char *error;
    } malformed[] = {
        {"verified without a statement", withoutKey(verified, "signed_transaction"), "Missing StoreKit signed_transaction"},
        {"verified with an empty id", withValue(verified, "transaction_id", ""), "Missing StoreKit transaction_id"},
        {"unknown status", {{"status", "deferred"}}, "Unknown StoreKit purchase result"},
        {"no status", Json::object(), "Unknown StoreKit purchase result"},
        {"null", nullptr, "Unknown StoreKit purchase result"},
        {"a list", Json::array({"verified"}), "Unknown StoreKit purchase result"},
    };
    for (const auto &item : malformed) {
        SCOPED_TRACE(item.name);
        host.script(QStringLiteral("purchase"), StoreKitAnswer::success(item.reply));
        EXPECT_STREQ(failureOf<JsonFormatError>(buy()).what(), item.error);
    }

    // A native refusal passes on as it came.
    host.script(QStringLiteral("purchase"), StoreKitAnswer::error(QStringLiteral("apple_price_mismatch")));
    EXPECT_EQ(failureOf<PlatformChannelError>(buy()).code(), QStringLiteral("apple_price_mismatch"));
}

TEST_F(StoreKitTransportTest, ListsAndBatchesAreReadStrictly)
{
    // One map where a list is due is a format error, even though the map itself looks like a
    // product.
    host.script(QStringLiteral("products"), StoreKitAnswer::success({{"product_id", "p"}}));
    EXPECT_STREQ(failureOf<JsonFormatError>(transport.products()).what(), "Invalid StoreKit list");
    // Here the outer list is right and its element is a string, which surfaces as a type error
    // instead.
    host.script(QStringLiteral("products"), StoreKitAnswer::success(Json::array({"p"})));
    (void)failureOf<JsonTypeError>(transport.products());
    const Json product = {{"product_id", "p"}, {"price", "30.00"}, {"has_introductory_offer", false}};
    host.script(QStringLiteral("products"), StoreKitAnswer::success(Json::array({product})));
    EXPECT_EQ(runTask(transport.products()), QList<Json>{product});

    // The first entry is good and the second lacks its product_id. The whole call fails, so a
    // caller never gets a shortened list that looks complete.
    host.script(QStringLiteral("unfinished"),
        StoreKitAnswer::success(Json::array({kStoreTransaction, withoutKey(kStoreTransaction, "product_id")})));
    EXPECT_STREQ(failureOf<JsonFormatError>(transport.unfinished()).what(), "Missing StoreKit product_id");

    // An empty count marks a reply that must be refused. The unverified count has to be present,
    // whole and not negative: -1, 1.5 and a missing key all give the same error.
    const struct {
        const char *name;
        Json reply;
        std::optional<qint64> count;
    } batches[] = {
        {"negative count", {{"transactions", Json::array()}, {"unverified_count", -1}}, std::nullopt},
        {"fractional count", {{"transactions", Json::array()}, {"unverified_count", 1.5}}, std::nullopt},
        {"no count", {{"transactions", Json::array()}}, std::nullopt},
        {"a list", Json::array(), std::nullopt},
        {"two unverified", {{"transactions", Json::array()}, {"unverified_count", 2}}, 2},
        {"one transaction", {{"transactions", Json::array({kStoreTransaction})}, {"unverified_count", 0}}, 0},
    };
    for (const auto &item : batches) {
        SCOPED_TRACE(item.name);
        host.script(QStringLiteral("unfinishedBatch"), StoreKitAnswer::success(item.reply));
        // This asks whether a count is expected, not whether it is zero, so the last row with its
        // count of 0 goes on to the reading below.
        if (!item.count) {
            EXPECT_STREQ(failureOf<JsonFormatError>(transport.unfinishedBatch()).what(),
                "Invalid StoreKit transaction batch");
            continue;
        }
        const AppleTransactionBatch batch = runTask(transport.unfinishedBatch());
        EXPECT_EQ(batch.unverifiedCount, *item.count);
        EXPECT_EQ(batch.transactions.size(), item.reply.at("transactions").size());
    }
}

TEST_F(StoreKitTransportTest, AHostWithoutTheBatchFallsBackToUnfinishedAndOtherFailuresPassOn)
{
    host.script(QStringLiteral("unfinishedBatch"), StoreKitAnswer::noHandler());
    host.script(QStringLiteral("unfinished"), StoreKitAnswer::success(Json::array({kStoreTransaction})));
    const AppleTransactionBatch batch = runTask(transport.unfinishedBatch());
    EXPECT_EQ(batch.transactions, QList<AppleSignedTransaction>{kReadTransaction});
    // The plain list carries no unverified count, so the fallback reports 0.
    EXPECT_EQ(batch.unverifiedCount, 0);

    host.script(QStringLiteral("unfinishedBatch"), StoreKitAnswer::error(QStringLiteral("store_busy")));
    EXPECT_EQ(failureOf<PlatformChannelError>(transport.unfinishedBatch()).code(), QStringLiteral("store_busy"));
    // The single call is the one from the fallback above. The store_busy failure added none, so
    // only a missing handler leads to the fallback.
    EXPECT_EQ(host.callsOf(QStringLiteral("unfinished")), 1);

    // With no native side at all (this desktop) the fallback fails the same way.
    MembershipStoreKitChannel desktop(std::make_shared<LocalPlatformMessenger>());
    AppleStoreKitTransport unanswered(desktop);
    EXPECT_EQ(failureOf<PlatformChannelError>(unanswered.unfinishedBatch()).kind(),
        PlatformChannelError::Kind::missingHandler);
    EXPECT_EQ(failureOf<PlatformChannelError>(unanswered.products()).kind(), PlatformChannelError::Kind::missingHandler);
    EXPECT_EQ(failureOf<PlatformChannelError>(unanswered.observe({}, {}, {})).kind(),
        PlatformChannelError::Kind::missingHandler);
}

// The callbacks an observing transport got, in order.
struct Heard {
    QStringList events;
    bool failTransaction = false;
    bool failChanged = false;

    // The name is recorded before the throw, so a failing callback still shows that it was called.
    // The closure holds the address of this object, which therefore has to outlive the observing
    // that uses it.
    AppleStoreKitTransport::Callback changed(QString name)
    {
        return [this, name]() -> QCoro::Task<void> {
            events.append(name);
            if (failChanged)
                throw std::runtime_error("re-read failed");
            co_return;
        };
    }
    AppleStoreKitTransport::TransactionCallback transaction(QString name)
    {
        return [this, name](AppleSignedTransaction read) -> QCoro::Task<void> {
            events.append(name + QStringLiteral(" ") + read.transactionId);
            if (failTransaction)
                throw std::runtime_error("intake failed");
            co_return;
        };
    }
};

TEST_F(StoreKitTransportTest, EventsReachOnlyTheActiveLease)
{
    host.script(QStringLiteral("observe"), StoreKitAnswer::success(nullptr));
    Heard heard;
    runTask(transport.observe(heard.changed("changed"), heard.changed("storefront"), heard.transaction("tx")));
    const QString lease = transport.lease();
    EXPECT_EQ(host.calls().last().arguments,
        (Json{{"lease", lease.toStdString()}, {"include_transactions", true}, {"include_storefront", true}}));

    // Expects an accepted, null answer for every event sent through it, including those for
    // another lease and those that can't be read. The native side is not told that an event was
    // ignored.
    const auto deliver = [&](const char *method, Json arguments) {
        const auto reply = runTask(host.deliver(QString::fromLatin1(method), std::move(arguments)));
        EXPECT_TRUE(reply && reply->success && reply->value.is_null()) << method;
    };
    const std::string own = lease.toStdString();
    deliver("transaction_updated", {{"lease", own}, {"transaction", kStoreTransaction}});
    deliver("transaction_updated", {{"lease", "another"}, {"transaction", kStoreTransaction}});
    // An own event whose transaction can't be read still leads to the changed callback, so the
    // news isn't lost: the owner can read the transactions again.
    deliver("transaction_updated", {{"lease", own}, {"transaction", withoutKey(kStoreTransaction, "product_id")}});
    deliver("transaction_updated", {{"lease", own}, {"transaction", "not a map"}});
    deliver("transactions_changed", own);
    deliver("transactions_changed", "another");
    deliver("storefront_changed", own);
    deliver("renewal_changed", own);
    // Eight deliveries give five entries. The readable own transaction gives the first, the two
    // unreadable ones and the own transactions_changed give the three re-reads, and the storefront
    // gives the last. The two for another lease and renewal_changed leave nothing.
    EXPECT_EQ(heard.events, (QStringList{"tx 2000001", "changed", "changed", "changed", "storefront"}));

    // A failing intake becomes a re-read; only a failing re-read is refused to the native side.
    heard.events.clear();
    heard.failTransaction = true;
    deliver("transaction_updated", {{"lease", own}, {"transaction", kStoreTransaction}});
    EXPECT_EQ(heard.events, (QStringList{"tx 2000001", "changed"}));
    heard.failChanged = true;
    // Goes to the host directly because the helper above expects success. The answer must exist
    // and be a failure, which differs from having no handler.
    const auto refused = runTask(host.deliver(QStringLiteral("transactions_changed"), own));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->success);

    // A newer transport that starts observing takes the events; the old lease is heard by neither.
    heard = Heard();
    // Shares the channel with the first transport. Resetting heard by assignment keeps its
    // address, so the callbacks registered earlier still write to it and would show a stray event.
    AppleStoreKitTransport newer(channel);
    EXPECT_NE(newer.lease(), lease);
    Heard newerHeard;
    runTask(newer.observe(newerHeard.changed("newer changed"), newerHeard.changed("newer storefront"),
        newerHeard.transaction("newer tx")));
    deliver("transactions_changed", own);
    deliver("transaction_updated", {{"lease", own}, {"transaction", kStoreTransaction}});
    deliver("storefront_changed", newer.lease().toStdString());
    EXPECT_TRUE(heard.events.isEmpty());
    EXPECT_EQ(newerHeard.events, QStringList{"newer storefront"});
}

} // namespace
