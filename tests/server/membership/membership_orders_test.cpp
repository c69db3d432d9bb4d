/*
 * Checks the payment orders an account can read: the filtered list with its cursor pages, single
 * orders by id, and the times they carry. The tests go through the HTTP interface against the
 * sample orders of a fresh harness, so the expected ids and counts are those of that sample data.
 * Most reads are made as the orders' owner, and reads as a second account show that nothing of the
 * owner's is given out. One test also restarts the server to see that the times are kept.
 */
#include "core/times.h"
#include "support/platform_harness.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace servertest;

namespace {

class MembershipOrdersTest : public ::testing::Test {
protected:
    Answer get(const QString &path, qint64 userId = 10001) { return harness.call("GET", path, nullptr, harness.tokenFor(userId)); }

    PlatformHarness harness;
};

TEST_F(MembershipOrdersTest, OrdersComeInPagesOfTheirFilterNewestFirst)
{
    QStringList ids;
    QString cursor;
    int pages = 0;
    // The cap of five pages ends the loop if the server keeps handing out cursors; the page count
    // below then fails instead of the test hanging.
    do {
        QString path = QStringLiteral("/api/v1/me/payment-orders?filter=all&limit=20");
        if (!cursor.isEmpty())
            path += QStringLiteral("&cursor=") + cursor;
        const Json page = get(path).data();
        for (const Json &order : page["items"])
            ids.append(json::string(order, "order_id").value_or(QString()));
        cursor = page["has_more"] == true ? json::string(page, "next_cursor").value_or(QString()) : QString();
        // A cursor must come exactly when there is more to read.
        EXPECT_EQ(page["has_more"] == true, !cursor.isEmpty());
        ++pages;
    } while (!cursor.isEmpty() && pages < 5);
    // 27 orders at 20 a page make one page of 20 and one of 7.
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(ids.size(), 27);
    // removeDuplicates returns how many entries it removed, so 0 means that no order was listed
    // twice across the two pages.
    EXPECT_EQ(ids.removeDuplicates(), 0);
    EXPECT_EQ(ids.front(), QStringLiteral("mo-20261219-0001"));
    EXPECT_TRUE(ids.contains(QStringLiteral("<b>mo-20261217-markup")));

    // The counts add up to 31 against 27 orders in all, so an order can fall under more than one
    // filter. The 20 paid orders fill the page exactly, and has_more must still be false there.
    const struct {
        const char *filter;
        size_t count;
    } filters[] = { { "pending", 6 }, { "paid", 20 }, { "trial", 2 }, { "refunded", 3 } };
    for (const auto &row : filters) {
        SCOPED_TRACE(row.filter);
        const Json page = get(QStringLiteral("/api/v1/me/payment-orders?filter=%1&limit=20").arg(QLatin1String(row.filter))).data();
        EXPECT_EQ(page["items"].size(), row.count);
        EXPECT_EQ(page["has_more"], false);
        EXPECT_TRUE(page["next_cursor"].is_null());
    }
    // Another account has none; a bad filter or limit is refused.
    EXPECT_EQ(get(QStringLiteral("/api/v1/me/payment-orders?filter=all&limit=20"), 10002).data()["items"], Json::array());
    EXPECT_EQ(get(QStringLiteral("/api/v1/me/payment-orders?filter=done&limit=20")).code(), 40001);
    EXPECT_EQ(get(QStringLiteral("/api/v1/me/payment-orders?filter=all&limit=0")).code(), 40001);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/payment-orders?filter=all&limit=20")).code(), 40101);
}

TEST_F(MembershipOrdersTest, OneOrderIsReadByItsEncodedIdForItsOwnerOnly)
{
    // The id holds angle brackets, sent as %3C and %3E, so the server has to decode the path
    // before it looks the order up. The markup in id and stage comes back as plain data,
    // unchanged.
    const Json markup = get(QStringLiteral("/api/v1/me/payment-orders/%3Cb%3Emo-20261217-markup")).data();
    EXPECT_EQ(markup["order_id"], "<b>mo-20261217-markup");
    EXPECT_EQ(markup["stage"], "<b>已完成</b>");
    EXPECT_EQ(markup["amount"], (Json { { "minor_units", 990 }, { "currency", "CNY" } }));
    const Json partial = get(QStringLiteral("/api/v1/me/payment-orders/mo-20261210-0007")).data();
    EXPECT_EQ(partial["refund"], "partial");
    EXPECT_EQ(partial["refunded_amount"]["minor_units"], 1600);
    EXPECT_TRUE(get(QStringLiteral("/api/v1/me/payment-orders/mo-20261219-0001")).data()["amount"].is_null());
    // Another account's order and an id that does not exist both answer 404.
    EXPECT_EQ(get(QStringLiteral("/api/v1/me/payment-orders/mo-20261210-0007"), 10002).status, 404);
    EXPECT_EQ(get(QStringLiteral("/api/v1/me/payment-orders/mo-none")).status, 404);
}

TEST_F(MembershipOrdersTest, TheOrderAwaitingPaymentHasItsWindowAheadOfTheServersNow)
{
    // Read on the plain path and, once held as an original, on the windowed one: the same order each time.
    for (const char *path : { "/api/v1/me/payment-orders/mo-20261219-0001", "/api/v1/windowed/me/payment-orders/mo-20261219-0001" }) {
        SCOPED_TRACE(path);
        const Json order = get(QString::fromLatin1(path)).data();
        ASSERT_TRUE(order.is_object());
        EXPECT_EQ(order["intent_policy"], "fixed_window_15m_v1");
        EXPECT_EQ(order["stage"], "ready_to_launch");
        // Both ends of the check use the server's own time from the same answer, not the test's
        // clock.
        const QDateTime now = QDateTime::fromString(json::string(order, "server_time").value_or(QString()), Qt::ISODateWithMs);
        const QDateTime created = QDateTime::fromString(json::string(order, "created_at").value_or(QString()), Qt::ISODateWithMs);
        const QDateTime expires
            = QDateTime::fromString(json::string(order, "continuation_expires_at").value_or(QString()), Qt::ISODateWithMs);
        ASSERT_TRUE(now.isValid() && created.isValid() && expires.isValid());
        // The window is 15 minutes, 900,000 ms. With more than 10 minutes still left below, less
        // than 5 may have passed since the order was created.
        EXPECT_EQ(created.msecsTo(expires), 15 * 60 * 1000);
        EXPECT_GT(now.msecsTo(expires), 10 * 60 * 1000) << "the window is still open at the server's now";
    }
    // Only that order carries a window.
    EXPECT_FALSE(get(QStringLiteral("/api/v1/me/payment-orders/mo-20261210-0007")).data().contains("continuation_expires_at"));
    EXPECT_EQ(get(QStringLiteral("/api/v1/windowed/me/payment-orders/mo-20261210-0007"), 10002).status, 404);
}

// The sample orders' times are fixed when the world is seeded, not taken from each read's clock: the list and an
// order's detail agree, a later read and the next page show the same times, in order, and so does a restart.
TEST_F(MembershipOrdersTest, SampleOrderTimesAreTheSameAtEveryRead)
{
    // Gives the created_at texts in list order. A missing one becomes an empty string, so the size
    // still equals the number of orders on the page.
    const auto createdTimes = [this](const QString &path) {
        const Answer page = get(path);
        QStringList read;
        for (const Json &order : page.data()["items"])
            read.append(json::string(order, "created_at").value_or(QString()));
        return read;
    };
    const QString firstPage = QStringLiteral("/api/v1/me/payment-orders?filter=all&limit=20");
    // The cursor is written out here instead of taken from the first answer: 20 continues after
    // the first 20 orders.
    const QString secondPage = firstPage + QStringLiteral("&cursor=20");
    const QString detail = QStringLiteral("/api/v1/me/payment-orders/mo-20261219-0001");
    const QString verifying = QStringLiteral("/api/v1/me/payment-orders/mo-20261220-0027");
    const QStringList first = createdTimes(firstPage);
    const QStringList second = createdTimes(secondPage);
    ASSERT_EQ(first.size(), 20);
    ASSERT_FALSE(second.isEmpty());
    // An optional equals a plain string only when it holds that value, so a missing created_at
    // fails here as well.
    EXPECT_EQ(json::string(get(detail).data(), "created_at"), first.front());
    // The times are compared as text, which follows their order in time only while they share one
    // format and offset.
    EXPECT_GT(first.back(), second.front()) << "the next page is older";
    const std::optional<QString> verifyingAt = json::string(get(verifying).data(), "created_at");
    ASSERT_TRUE(verifyingAt.has_value());

    // Lets the clock move on by more than 5 ms first. Without the wait, times taken from the clock
    // at each read could still come out equal by chance.
    const qint64 readAt = times::nowMs();
    ASSERT_TRUE(waitUntil([readAt] { return times::nowMs() > readAt + 5; }));
    EXPECT_EQ(createdTimes(firstPage), first);
    EXPECT_EQ(createdTimes(secondPage), second);
    EXPECT_EQ(json::string(get(verifying).data(), "created_at"), verifyingAt);
    ASSERT_TRUE(harness.restart());
    EXPECT_EQ(createdTimes(firstPage), first);
    EXPECT_EQ(json::string(get(detail).data(), "created_at"), first.front());
}

TEST_F(MembershipOrdersTest, TheOrderTheSampleSupportQuestionIsAboutIsTheOwnersOrder)
{
    // The support sample's question about an order names this one: its "本单支持记录" lists it.
    const QString orderId = QStringLiteral("mo-20250301-10001");
    const Json order = get(QStringLiteral("/api/v1/me/payment-orders/") + orderId).data();
    EXPECT_EQ(order["order_id"], orderId.toStdString());
    EXPECT_EQ(order["delivery"], "delivered");
    // Goes from the order to its support questions, so the sample orders and sample questions must
    // keep using the same id.
    const Json questions = get(QStringLiteral("/api/v1/me/membership-support-requests?limit=20&order_id=") + orderId).data();
    ASSERT_EQ(questions["items"].size(), 1u);
    EXPECT_EQ(questions["items"][0]["order_id"], orderId.toStdString());
    EXPECT_EQ(get(QStringLiteral("/api/v1/me/payment-orders/") + orderId, 10002).status, 404);
}

} // namespace
