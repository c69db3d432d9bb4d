/*
 * Checks which companion requests, routes and notifications a given CompanionStatus lets through,
 * and how a companion link is kept for later. Four constants stand for the service states and are
 * run through tables of cases, where SCOPED_TRACE names the row that fails. companionRelativePath
 * settles which paths belong to the area, and the tested paths outside it pass both gates even
 * with everything off. Link expiry is driven by a fake clock, so no test has to wait.
 */
#include "api/companion/companion_paths.h"
#include "api/companion/companion_status.h"
#include "api/companion/pending_companion_destination.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

const CompanionStatus kOff = CompanionStatus::allOff();
const CompanionStatus kHistory = CompanionStatus::fromJson(Json{{"history_enabled", true}});
// Has no history_enabled key, yet history is on: enabled alone implies it. The rows below that let
// this state read bookings depend on that.
const CompanionStatus kOnNoSales = CompanionStatus::fromJson(Json{{"enabled", true}});
const CompanionStatus kOn = CompanionStatus::fromJson(Json{{"enabled", true}, {"sales_enabled", true}});

TEST(CompanionStatusTest, DecodesOnlyBooleanTrue)
{
    // A flag is set by the JSON boolean true; the text "true" and the number 1 read as false.
    // Flags are decoded apart from each other, so sales_enabled stays true although enabled is
    // false.
    const auto status = CompanionStatus::fromJson(
        Json{{"enabled", "true"}, {"history_enabled", 1}, {"sales_enabled", true}, {"provider_status", "approved"}});
    EXPECT_FALSE(status.enabled);
    EXPECT_FALSE(status.historyEnabled);
    EXPECT_TRUE(status.salesEnabled);
    EXPECT_EQ(status.providerStatus, QStringLiteral("approved"));
    EXPECT_TRUE(kOnNoSales.historyEnabled);
    // A payload of the wrong shape gives the all-off state, not an exception, so a malformed
    // answer closes the area.
    EXPECT_EQ(CompanionStatus::fromJson(Json::array()), kOff);
    EXPECT_EQ(CompanionStatus::fromJson(Json::object()), kOff);
}

TEST(CompanionPathsTest, RelativePath)
{
    // The host, a /api/v1 or /api/v2 prefix, the query and the fragment are dropped, so
    // /api/v2/companion/bookings/9?tab=1#x gives /bookings/9 and the bare root gives "/". The
    // segment must match whole: /companionship merely starts alike, and %2F is not taken as a
    // separator.
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {QStringLiteral("/api/v2/companion"), QStringLiteral("/")},
        {QStringLiteral("/api/v2/companion/bookings/9?tab=1#x"), QStringLiteral("/bookings/9")},
        {QStringLiteral("https://api.example.com/api/v1/companion/status"), QStringLiteral("/status")},
        {QStringLiteral("/companion/bookings/7"), QStringLiteral("/bookings/7")},
        {QStringLiteral("/api/v3/companion/bookings"), std::nullopt},
        {QStringLiteral("/companionship"), std::nullopt},
        {QStringLiteral("/home"), std::nullopt},
        {QStringLiteral("/companion%2Fbookings"), std::nullopt},
    };
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(companionRelativePath(input), expected);
        EXPECT_EQ(isCompanionPath(input), expected.has_value());
    }
}

struct RequestCase {
    const CompanionStatus *status;
    const char *method;
    const char *path;
    bool allowed;
};

TEST(CompanionPathsTest, RequestGate)
{
    // The method counts as well as the path. With history only, GET /companion/bookings passes and
    // POST to it fails, yet POST to an existing booking's messages passes. The lower-case get row
    // shows that the case of the method does not matter.
    const std::vector<RequestCase> cases = {
        {&kOff, "get", "/companion/status", true},
        {&kOff, "POST", "/companion/status", false},
        {&kOff, "GET", "/companion/bookings", false},
        {&kOff, "GET", "/home", true},
        {&kHistory, "GET", "/companion/bookings", true},
        {&kHistory, "POST", "/companion/bookings", false},
        {&kHistory, "GET", "/companion/products", false},
        {&kHistory, "GET", "/companion/open-requests", false},
        {&kHistory, "POST", "/companion/bookings/7/messages", true},
        {&kHistory, "GET", "/companion/mall/items", false},
        {&kOnNoSales, "POST", "/companion/quotes", false},
        {&kOnNoSales, "POST", "/companion/bookings/7/requote", false},
        {&kOnNoSales, "POST", "/companion/bookings/7/claim", true},
        {&kOnNoSales, "GET", "/companion/provider/calendar/2024-05", true},
        {&kOn, "POST", "/api/v2/companion/bookings", true},
        {&kOn, "POST", "/companion/direct-demand-quotes", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        EXPECT_EQ(allowsCompanionRequest(*c.status, QString::fromLatin1(c.path), QString::fromLatin1(c.method)),
            c.allowed);
    }
}

// Each request and location under each of the four states: off, history only, on without sales, on.
TEST(CompanionPathsTest, GatesForEveryServiceState)
{
    const CompanionStatus *states[] = { &kOff, &kHistory, &kOnNoSales, &kOn };
    // Position i of allowedIn belongs to states[i] and letters[i], so the three orders must stay
    // the same. For "-HNS", index 0 compares '-' with 'O' and expects refusal, while index 1
    // compares 'H' with 'H' and expects access.
    struct Row {
        const char *method;
        const char *target;
        const char *allowedIn; // one letter a state: O(ff), H(istory), N(o sales), S(ales); '-' refused
    };
    // Creating or repricing a booking needs sales, and requote needs it even as a GET. Products
    // and provider work need the service on, while following up an existing booking, such as
    // cancelling it, needs just history.
    const std::vector<Row> requests = {
        { "GET", "/companion/status", "OHNS" },
        { "GET", "https://x.test/api/v2/companion/bookings/a%2Fb", "-HNS" },
        { "POST", "/companion/bookings", "---S" },
        { "POST", "/companion/bookings/7/revise", "---S" },
        { "GET", "/companion/bookings/7/requote", "---S" },
        { "POST", "/companion/demand-quotes", "---S" },
        { "GET", "/companion/products/3", "--NS" },
        { "GET", "/companion/demand-options", "--NS" },
        { "GET", "/companion/direct-demand-options", "--NS" },
        { "POST", "/companion/open-requests/5/claims", "--NS" },
        { "POST", "/companion/provider/applications", "--NS" },
        { "POST", "/companion/provider/availability", "--NS" },
        { "DELETE", "/companion/provider/calendar/e1", "--NS" },
        { "POST", "/companion/bookings/7/accept", "--NS" },
        { "POST", "/companion/mall/items/3/redeem", "--NS" },
        { "GET", "/companion/invitation-campaigns", "--NS" },
        { "GET", "/companion/invitation-codes", "--NS" },
        { "POST", "/companion/invitations/bind", "--NS" },
        { "GET", "/companion/mall", "-HNS" },
        { "POST", "/companion/bookings/7/cancel", "-HNS" },
        { "GET", "/companion/payment-attempts/3", "-HNS" },
        { "GET", "/companion/provider/profile", "-HNS" },
        { "GET", "/companion/benefits/account", "-HNS" },
        { "GET", "/companionship/x", "OHNS" },
    };
    // The method stays empty because the route gate takes none. The query can decide the answer:
    // benefits?tab=mall needs the service on, but tab=coupons opens with history.
    const std::vector<Row> routes = {
        { "", "/companion", "--NS" },
        { "", "/companion/", "--NS" },
        { "", "/companion/demands/new", "---S" },
        { "", "/companion/products/3/reserve?x=1", "---S" },
        { "", "/companion/provider", "--NS" },
        { "", "/companion/provider/calendar", "--NS" },
        { "", "/companion/requests/8", "--NS" },
        { "", "/companion/benefits?tab=mall", "--NS" },
        { "", "/companion/benefits?tab=coupons", "-HNS" },
        { "", "/companion/bookings/8/messages", "-HNS" },
        { "", "/companion/provider/history", "-HNS" },
        { "", "/mine", "OHNS" },
    };
    const char letters[] = "OHNS";
    for (int state = 0; state < 4; ++state) {
        for (const Row &row : requests) {
            SCOPED_TRACE(std::string(1, letters[state]) + " " + row.method + " " + row.target);
            EXPECT_EQ(allowsCompanionRequest(*states[state], QString::fromLatin1(row.target), QString::fromLatin1(row.method)),
                row.allowedIn[state] == letters[state]);
        }
        for (const Row &row : routes) {
            SCOPED_TRACE(std::string(1, letters[state]) + " route " + row.target);
            EXPECT_EQ(allowsCompanionRoute(*states[state], QString::fromLatin1(row.target)),
                row.allowedIn[state] == letters[state]);
        }
    }
}

TEST(CompanionPathsTest, RouteGate)
{
    // With history only, benefits without a tab is refused while tab=income passes. The provider
    // history page passes although its parent does not, so a plain prefix rule would not do.
    const std::vector<std::tuple<const CompanionStatus *, const char *, bool>> cases = {
        {&kOff, "/home", true},
        {&kOff, "/companion/bookings", false},
        {&kHistory, "/companion/benefits?tab=income", true},
        {&kHistory, "/companion/benefits", false},
        {&kHistory, "/companion/benefits?tab=invite", false},
        {&kOnNoSales, "/companion/benefits", true},
        {&kOnNoSales, "/companion/products/3/reserve", false},
        {&kOn, "/companion/products/3/reserve", true},
        {&kOnNoSales, "/companion/demands/new", false},
        {&kHistory, "/companion/provider/history", true},
        {&kHistory, "/companion/provider", false},
        {&kHistory, "/companion", false},
        {&kHistory, "/companion/requests/4", false},
        {&kHistory, "/companion/bookings/4", true},
    };
    for (const auto &[status, location, allowed] : cases) {
        SCOPED_TRACE(location);
        EXPECT_EQ(allowsCompanionRoute(*status, QString::fromLatin1(location)), allowed);
    }
}

TEST(CompanionPathsTest, NotificationGate)
{
    const auto companion = std::optional<QString>(QStringLiteral("companion.booking.paid"));
    // With history only, companion_payout is hidden and companion_order stays visible. When the
    // first argument is absent, the second is enough to recognise a companion notification.
    EXPECT_TRUE(isHiddenCompanionNotification(QStringLiteral("companion_payout"), std::nullopt, &kHistory));
    EXPECT_FALSE(isHiddenCompanionNotification(QStringLiteral("companion_order"), std::nullopt, &kHistory));
    EXPECT_TRUE(isHiddenCompanionNotification(std::nullopt, companion, &kHistory));
    // A null status hides nothing here, though history only hides the same payout.
    EXPECT_FALSE(isHiddenCompanionNotification(QStringLiteral("companion_payout"), std::nullopt, nullptr));
    EXPECT_TRUE(isHiddenCompanionNotification(QStringLiteral("companion_order"), std::nullopt, &kOff));
    EXPECT_FALSE(isHiddenCompanionNotification(QStringLiteral("post"), std::nullopt, &kOff));
}

TEST(PendingCompanionDestinationTest, RemembersRelativeCompanionLinksForThirtyMinutes)
{
    testsupport::FakeClock clock;
    PendingCompanionDestination pending(clock);
    // Full URLs are refused here although companionRelativePath accepts them, and so is a link
    // with two leading slashes, which a browser would resolve against another host. Each refusal
    // must leave the store empty.
    for (const auto *ignored : {"https://x.example/companion/bookings", "/home", "/companionship", "//x.example/companion"}) {
        SCOPED_TRACE(ignored);
        pending.remember(QString::fromLatin1(ignored), std::nullopt);
        EXPECT_EQ(pending.peek(std::nullopt), std::nullopt);
    }
    const QString link = QStringLiteral("/companion/bookings/7?tab=1");
    pending.remember(link, QStringLiteral("u1"));
    // The lifetime is inclusive: at exactly kLifetime the link is still returned, and one
    // microsecond later it is gone.
    clock.advance(PendingCompanionDestination::kLifetime);
    EXPECT_EQ(pending.peek(QStringLiteral("u1")), link);
    clock.advance(std::chrono::microseconds(1));
    EXPECT_EQ(pending.peek(QStringLiteral("u1")), std::nullopt);

    // Storing the link again restarts its lifetime, so age plays no part in the next two peeks.
    // The one by u2 gets nothing and also discards the link, which is why u1 then finds nothing.
    pending.remember(link, QStringLiteral("u1"));
    EXPECT_EQ(pending.peek(QStringLiteral("u2")), std::nullopt);
    EXPECT_EQ(pending.peek(QStringLiteral("u1")), std::nullopt);
    pending.remember(QStringLiteral("/companion"), std::nullopt);
    EXPECT_EQ(pending.peek(QStringLiteral("anyone")), QStringLiteral("/companion"));
    pending.clear();
    EXPECT_EQ(pending.peek(std::nullopt), std::nullopt);
}

} // namespace
