/*
 * Checks the strict reading of a delivery acknowledgement, then which purchase calls reach the
 * network on the desktop. The first test spoils copies of a valid object and expects the same
 * typed failure each time. The second shows that synchronizing and beginning an attempt fail
 * before a request exists, while a delivery is posted.
 */
#include "api/membership/apple_purchase_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "support/failure_of.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::failureOf;
using testsupport::runTask;

const QString kAppleDeliveryPath = QStringLiteral("/api/v1/payments/apple/v3/delivery");

TEST(ApplePurchaseRepositoryTest, ADeliveryAcknowledgementIsReadStrictly)
{
    // The two flags differ, so reading one in place of the other would show.
    const Json whole { { "transaction_id", "t-1" }, { "product_id", "p-1" }, { "durable", true }, { "finish_allowed", false } };
    const AppleDeliveryAcknowledgement read = AppleDeliveryAcknowledgement::decode(whole);
    EXPECT_EQ(read.transactionId, QStringLiteral("t-1"));
    EXPECT_EQ(read.productId, QStringLiteral("p-1"));
    EXPECT_TRUE(read.durable);
    EXPECT_FALSE(read.finishAllowed);

    // Both helpers change a copy, so whole stays valid for the next row.
    const auto without = [&whole](const char *key) {
        Json broken = whole;
        broken.erase(key);
        return broken;
    };
    const auto with = [&whole](const char *key, Json value) {
        Json broken = whole;
        broken[key] = std::move(value);
        return broken;
    };
    // Flags must be JSON booleans: "true" and 1 are refused rather than converted, and a missing
    // finish_allowed does not default to false. An id made of blanks is refused too.
    const struct {
        const char *name;
        Json data;
    } broken[] = {
        { "no finish flag", without("finish_allowed") },
        { "durable as text", with("durable", "true") },
        { "durable as number", with("durable", 1) },
        { "blank transaction", with("transaction_id", " ") },
        { "no product", without("product_id") },
        { "not an object", Json::array() },
        { "null", Json() },
    };
    for (const auto &c : broken) {
        SCOPED_TRACE(c.name);
        try {
            (void)AppleDeliveryAcknowledgement::decode(c.data);
            ADD_FAILURE() << "decoded";
        } catch (const ApiException &error) {
            EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
            EXPECT_EQ(error.message(), QStringLiteral("会员支付数据暂时无法读取，请重试"));
        }
    }
}

TEST(ApplePurchaseRepositoryTest, OnTheDesktopTheStatementPathsFailBeforeSending)
{
    testsupport::NetworkClientFixture net;
    // Any POST would get an answer here, so an empty request list later means that nothing was
    // sent, not that a route was unknown.
    net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/"), testsupport::always(FakeResponse::envelope(nullptr)));
    const ApplePurchaseRepository repository(net.client());
    const ApiException refused = failureOf<ApiException>(repository.synchronizeSubscription());
    EXPECT_EQ(refused.type(), ApiExceptionType::business);
    EXPECT_EQ(refused.message(), QStringLiteral("Apple 支付环境暂不可用，请稍后重试"));
    (void)failureOf<ApiException>(repository.beginAttempt(QStringLiteral("in-1"), QStringLiteral("a-1"), true));
    // Pending work gets its turn before the requests are counted; a late send would otherwise be
    // missed.
    testsupport::runUntilSettled();
    EXPECT_TRUE(net.server.requests().isEmpty());

    // The delivery path carries no statement, so it is sent.
    net.server.on(QStringLiteral("POST"), kAppleDeliveryPath,
        FakeResponse::envelope(Json { { "transaction_id", "t-1" }, { "product_id", "p-1" }, { "durable", false }, { "finish_allowed", false } }));
    // durable false is a valid acknowledgement and comes back as a value, not as a failure.
    EXPECT_FALSE(runTask(repository.deliverTransaction(QStringLiteral("s"), std::nullopt)).durable);
    EXPECT_EQ(net.server.requestCount(QStringLiteral("POST"), kAppleDeliveryPath), 1);
}

} // namespace
