/*
 * Follows one payment order whose state moves on as its owner reads it, from pending to verified
 * and delivered. The reads are counted from a fresh harness, so a further read placed before the
 * loops would shift the expected results. The second test checks that this order stays out of the
 * paged history while another order there is still being verified.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

const QString kVerifiedLaterPath = QStringLiteral("/api/v1/me/payment-orders/mo-20261220-0027");

class MembershipOrderVerificationTest : public ::testing::Test {
protected:
    Answer get(const QString &path, qint64 userId = 10001) { return harness.call("GET", path, nullptr, harness.tokenFor(userId)); }

    PlatformHarness harness;
};

TEST_F(MembershipOrderVerificationTest, ThePaymentIsVerifiedAndDeliveredAfterItsFirstReadsOnly)
{
    // The other account reads after each owner read. If those reads counted, the owner's would be
    // the 1st, 3rd and 5th, and the third pass would already find the order verified.
    for (int read = 1; read <= 3; ++read) {
        SCOPED_TRACE(read);
        const Json order = get(kVerifiedLaterPath).data();
        EXPECT_EQ(order["order_id"], "mo-20261220-0027");
        EXPECT_EQ(order["verification"], "pending");
        EXPECT_EQ(order["delivery"], "not_started");
        EXPECT_EQ(order["stage"], "verifying");
        EXPECT_EQ(order["source_state"], "none");
        EXPECT_EQ(order["source_active"], false);
        // Another account's read finds no order and moves nothing on.
        EXPECT_EQ(get(kVerifiedLaterPath, 10002).status, 404);
    }
    // The fifth read shows that the delivered state stays once it is reached.
    for (int read = 4; read <= 5; ++read) {
        SCOPED_TRACE(read);
        const Json order = get(kVerifiedLaterPath).data();
        EXPECT_EQ(order["verification"], "verified");
        EXPECT_EQ(order["delivery"], "delivered");
        EXPECT_EQ(order["stage"], "delivered");
        EXPECT_EQ(order["source_state"], "current");
        EXPECT_EQ(order["source_active"], true);
        EXPECT_EQ(order["amount"], (Json { { "minor_units", 1800 }, { "currency", "CNY" } }));
    }
    EXPECT_EQ(harness.call("GET", kVerifiedLaterPath).code(), 40101);
}

TEST_F(MembershipOrderVerificationTest, TheOtherOrdersAreStillTheHistorysAndItDoesNotListThisOne)
{
    EXPECT_EQ(get(QStringLiteral("/api/v1/me/payment-orders/mo-20261126-0014")).data()["stage"], "verifying");
    for (const char *filter : { "all", "pending" }) {
        SCOPED_TRACE(filter);
        QString cursor;
        // Follows the cursor through all the pages, as the order could otherwise hide on a later
        // one. A page without has_more, or without a cursor, ends the loop.
        do {
            QString path = QStringLiteral("/api/v1/me/payment-orders?limit=50&filter=") + QLatin1String(filter);
            if (!cursor.isEmpty())
                path += QStringLiteral("&cursor=") + cursor;
            const Json page = get(path).data();
            for (const Json &order : page["items"])
                EXPECT_NE(order["order_id"], "mo-20261220-0027");
            cursor = page["has_more"] == true ? json::string(page, "next_cursor").value_or(QString()) : QString();
        } while (!cursor.isEmpty());
    }
}

} // namespace
