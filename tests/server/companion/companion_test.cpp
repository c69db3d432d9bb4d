/*
 * Checks the companion service's shared reads: the service status, the product catalogue and the
 * bookings as buyer and staff member see them, together with the writes that are refused. Requests
 * carry full paths, so a test can choose the API version, and the fixture's `get` signs them with
 * a sample account's token. Expected ids and amounts come from the sample data, and the booking
 * lists are compared in order. None of the tests expects a write to succeed, so their reads do not
 * depend on changes made earlier in the test.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

class CompanionTest : public ::testing::Test {
protected:
    // Signs in as 10001 unless told otherwise. A request without a token has to go through the
    // harness directly, as the last test does.
    Answer get(const QString &path, qint64 userId = 10001) { return harness.call("GET", path, nullptr, harness.tokenFor(userId)); }

    PlatformHarness harness;
};

TEST_F(CompanionTest, TheServiceIsOnWithSalesSaveForTheAccountsThatDiffer)
{
    for (const char *path : {"/api/v1/companion/status", "/api/v2/companion/status"}) {
        SCOPED_TRACE(path);
        const Json status = get(QString::fromLatin1(path)).data();
        EXPECT_EQ(status["enabled"], true);
        EXPECT_EQ(status["history_enabled"], true);
        EXPECT_EQ(status["sales_enabled"], true);
        EXPECT_EQ(status["provider_status"], "none");
    }
    // One account keeps the service on with new bookings closed.
    const Json salesClosed = get(QStringLiteral("/api/v1/companion/status"), 10008).data();
    EXPECT_EQ(salesClosed["enabled"], true);
    EXPECT_EQ(salesClosed["sales_enabled"], false);
    // The sample world keeps one account with history only and one with the service off.
    const Json history = get(QStringLiteral("/api/v1/companion/status"), 10007).data();
    EXPECT_EQ(history["enabled"], false);
    EXPECT_EQ(history["history_enabled"], true);
    const Json off = get(QStringLiteral("/api/v1/companion/status"), 10009).data();
    EXPECT_EQ(off["enabled"], false);
    EXPECT_EQ(off["history_enabled"], false);
    const Json account = get(QStringLiteral("/api/v1/companion/benefits/account")).data();
    EXPECT_EQ(account["available_points"], 1280);
    EXPECT_EQ(account["available_coupon_count"], 2);
    // An account without points is answered with 0, not with an error or a missing field.
    EXPECT_EQ(get(QStringLiteral("/api/v1/companion/benefits/account"), 10003).data()["available_points"], 0);
}

TEST_F(CompanionTest, TheCatalogueHasItsProductsWithPictures)
{
    const Json page = get(QStringLiteral("/api/v1/companion/products")).data();
    // Stops the test on a wrong count, because the lines below index into the items.
    ASSERT_EQ(page["items"].size(), 3u);
    EXPECT_EQ(page["next_cursor"], nullptr);
    const Json &first = page["items"][0];
    EXPECT_EQ(first["id"], "cp-101");
    EXPECT_EQ(first["service_type"], "shanghai_disney");
    EXPECT_EQ(first["timezone"], "Asia/Shanghai");
    const QString cover = json::text(first["cover_image_url"]);
    // The prefix must hold before the next line cuts off as many characters as the origin has;
    // with another host the remainder would not be a path.
    ASSERT_TRUE(cover.startsWith(harness.origin() + QStringLiteral("/media/")));
    // What is left is the path from "/media/" on. No token is passed, so the picture has to load
    // without signing in, as an image element would request it.
    EXPECT_EQ(harness.call("GET", cover.mid(harness.origin().size())).status, 200);
    // The list and the detail must agree on the title, so the expected value is taken from the
    // list and not written out.
    EXPECT_EQ(get(QStringLiteral("/api/v1/companion/products/cp-102")).data()["title"], page["items"][1]["title"]);
    EXPECT_EQ(get(QStringLiteral("/api/v1/companion/products/cp-999")).status, 404);
    EXPECT_EQ(get(QStringLiteral("/api/v1/companion/demand-options")).data()["items"].size(), 3u);
}

// The booking screens' own sample bookings ("cb-6..." ids, in their own data files) stand beside the base ones.
bool sampleOfAnotherScreen(const Json &booking)
{
    // With this prefix "cb-6001" is left out and "cb-5001" kept. Without the filter, the exact
    // lists below would change whenever those screens gain a booking.
    return json::text(booking["id"]).startsWith(QStringLiteral("cb-6"));
}

TEST_F(CompanionTest, BookingsAreTheBuyersAndTheStaffMembers)
{
    // The limit of 50 is meant to bring the whole list in one page; the walk further down reads
    // the same list one booking at a time.
    const Json everyone = get(QStringLiteral("/api/v1/companion/bookings?scope=buyer&limit=50")).data();
    // Rebuilds the page's shape with the filtered bookings, keeping their order, so positions 0
    // and 1 below do not shift with the other screens' samples.
    Json mine = Json { { "items", Json::array() } };
    for (const Json &booking : everyone["items"])
        if (!sampleOfAnotherScreen(booking))
            mine["items"].push_back(booking);
    ASSERT_EQ(mine["items"].size(), 2u);
    EXPECT_EQ(mine["items"][0]["id"], "cb-5001");
    EXPECT_EQ(mine["items"][0]["status"], "BOOKED");
    EXPECT_EQ(mine["items"][0]["viewer_role"], "buyer");
    EXPECT_EQ(mine["items"][0]["workflow"], "scheduled_service_v1");
    EXPECT_EQ(mine["items"][1]["id"], "cb-4999");
    EXPECT_EQ(mine["items"][1]["status"], "COMPLETED");
    EXPECT_TRUE(mine["items"][1]["review"].is_object());

    struct Case {
        const char *query;
        qint64 userId;
        std::vector<std::string> ids;
    };
    // The same booking can appear under both roles: cb-5001 and cb-4999 are in the buyer's list of
    // 10001 and in the staff list of 10006. A status group without bookings gives an empty list.
    const QList<Case> cases{
        {"scope=buyer&limit=50&status_group=upcoming", 10001, {"cb-5001"}},
        {"scope=buyer&limit=50&status_group=matching", 10001, {}},
        {"scope=buyer&limit=50&status_group=all", 10001, {"cb-5001", "cb-4999"}},
        {"scope=provider&limit=50", 10006, {"cb-5102", "cb-5001", "cb-5101", "cb-5104", "cb-5103", "cb-4999", "cb-4801"}},
        {"scope=buyer&limit=50", 10003, {}},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.query);
        const Json page = get(QStringLiteral("/api/v1/companion/bookings?") + QLatin1String(item.query), item.userId).data();
        std::vector<std::string> ids;
        for (const Json &booking : page["items"])
            if (!sampleOfAnotherScreen(booking))
                ids.push_back(booking["id"]);
        EXPECT_EQ(ids, item.ids);
    }
    // Pages of one booking, walked by their cursors, give the whole list in its order.
    const Json whole = get(QStringLiteral("/api/v1/companion/bookings?scope=buyer&limit=50")).data()["items"];
    Json walked = Json::array();
    QString cursor;
    // The bound ends the loop even if a cursor never runs out. With n bookings, n pages are
    // enough; one more is allowed, and a cursor that repeats bookings shows up as a mismatch in
    // the comparison below.
    for (size_t page = 0; page <= whole.size(); ++page) {
        const Json one = get(QStringLiteral("/api/v1/companion/bookings?scope=buyer&limit=1")
            + (cursor.isEmpty() ? QString() : QStringLiteral("&cursor=") + cursor)).data();
        for (const Json &booking : one["items"])
            walked.push_back(booking["id"]);
        // Has to come before the cursor is read, as the last page has none to pass on.
        if (one["next_cursor"].is_null())
            break;
        cursor = json::text(one["next_cursor"]);
    }
    Json wholeIds = Json::array();
    for (const Json &booking : whole)
        wholeIds.push_back(booking["id"]);
    EXPECT_EQ(walked, wholeIds);
    // After a page of one, the next cursor is the text "1", not a number.
    EXPECT_EQ(get(QStringLiteral("/api/v1/companion/bookings?scope=buyer&limit=1")).data()["next_cursor"], "1");
    EXPECT_EQ(get(QStringLiteral("/api/v1/companion/bookings?scope=buyer&cursor=x")).code(), 40001);
    EXPECT_EQ(get(QStringLiteral("/api/v1/companion/bookings?scope=everyone")).code(), 40001);

    // A booking is seen by its buyer and its staff member only.
    EXPECT_EQ(get(QStringLiteral("/api/v2/companion/bookings/cb-5001")).data()["viewer_role"], "buyer");
    EXPECT_EQ(get(QStringLiteral("/api/v2/companion/bookings/cb-5001"), 10006).data()["viewer_role"], "provider");
    // A third user gets 404 rather than 403, so the answer does not confirm that the booking
    // exists.
    EXPECT_EQ(get(QStringLiteral("/api/v2/companion/bookings/cb-5001"), 10002).status, 404);
}

TEST_F(CompanionTest, WritesPointToThePhoneApp)
{
    // A valid token is used so that the refusals below cannot come from a missing sign-in, which
    // has its own code 40101.
    const QString token = harness.tokenFor(10001);
    // Quotes, new bookings and the booking screens' writes are taken (their own tests); payments are not.
    for (const auto &[method, path] : {std::pair{"POST", "/api/v1/companion/bookings/cb-5001/payment-attempts"},
             std::pair{"DELETE", "/api/v1/companion/bookings/cb-5001"}}) {
        SCOPED_TRACE(path);
        // The body is empty, yet the answer is 40310 and not a complaint about fields: the refusal
        // does not depend on what was sent.
        const Answer refused = harness.call(method, QString::fromLatin1(path), Json::object(), token);
        EXPECT_EQ(refused.status, 403);
        EXPECT_EQ(refused.code(), 40310);
    }
    // An unknown read is a plain 404; the refusal that points to the phone app is expected for
    // writes.
    EXPECT_EQ(get(QStringLiteral("/api/v1/companion/no-such-reads")).status, 404);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/companion/status")).code(), 40101);
}

} // namespace
