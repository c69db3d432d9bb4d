#include "api/companion/companion_catalogue.h"
#include "api/companion/companion_input_rules.h"
#include "api/companion/companion_product.h"
#include "support/machine_zone.h"

#include "support/machine_zone.h"

namespace {

Instant ruleInstant(const char *iso)
{
    return *Instant::parseIso(QString::fromLatin1(iso));
}

CompanionProduct windowProduct()
{
    CompanionProduct product;
    product.id = QStringLiteral("p1");
    product.timezone = QStringLiteral("Asia/Shanghai");
    product.workflow = QStringLiteral("scheduled_service_v1");
    product.durationMinutes = 480;
    product.advanceMinutes = 120;
    product.admissionVerifiedUntil = ruleInstant("2025-06-30T15:59:00Z");
    return product;
}

CompanionDirectDemandOptions demandOptions()
{
    CompanionDirectDemandOptions options;
    options.services = { CompanionDirectDemandService { QStringLiteral("city_walk"), QStringLiteral("城市陪游"),
        QStringLiteral("外滩"), QStringLiteral("Asia/Shanghai") } };
    options.minDurationMinutes = 60;
    options.maxDurationMinutes = 480;
    options.maxAdults = 4;
    options.maxChildren = 2;
    options.termsVersion = 3;
    options.rules = QStringLiteral("请提前沟通");
    return options;
}

// Every rule is Beijing arithmetic: each test runs once in Beijing and once where the machine is elsewhere.
using CompanionInputRulesTest = testsupport::MachineZoneTest;

TEST_P(CompanionInputRulesTest, WindowStartsAMinuteAfterTheAdvanceAndEndsBeforeTheAdmissionLimit)
{
    const std::vector<std::pair<const char *, const char *>> starts = {
        { "2025-05-01T02:00:00.000Z", "2025-05-01T04:01:00Z" },
        { "2025-05-01T02:00:30Z", "2025-05-01T04:01:00Z" },
        { "2025-05-01T01:59:59Z", "2025-05-01T04:00:00Z" },
    };
    for (const auto &[now, start] : starts) {
        SCOPED_TRACE(now);
        const auto window = CompanionBookingWindow::forProduct(windowProduct(), ruleInstant(now));
        ASSERT_TRUE(window);
        EXPECT_EQ(window->start, ruleInstant(start));
        EXPECT_EQ(window->end, ruleInstant("2025-06-30T07:59:00Z"));
        EXPECT_TRUE(window->contains(window->start));
        EXPECT_TRUE(window->contains(window->end));
        EXPECT_FALSE(window->contains(window->end + std::chrono::microseconds(1)));
    }

    const Instant now = ruleInstant("2025-05-01T02:00:00Z");
    CompanionProduct tooLate = windowProduct();
    tooLate.admissionVerifiedUntil = ruleInstant("2025-05-01T12:00:00Z");
    CompanionProduct oneMinute = tooLate;
    oneMinute.admissionVerifiedUntil = ruleInstant("2025-05-01T12:01:59Z");
    const auto single = CompanionBookingWindow::forProduct(oneMinute, now);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->start, single->end);
    CompanionProduct otherZone = windowProduct();
    otherZone.timezone = QStringLiteral("Asia/Tokyo");
    CompanionProduct noDuration = windowProduct();
    noDuration.durationMinutes = 0;
    CompanionProduct otherWorkflow = windowProduct();
    otherWorkflow.workflow = QStringLiteral("open_request_v1");
    CompanionProduct noLimit = windowProduct();
    noLimit.admissionVerifiedUntil.reset();
    for (const CompanionProduct &product : { tooLate, otherZone, noDuration, otherWorkflow, noLimit }) {
        SCOPED_TRACE(product.timezone.toStdString() + " " + product.workflow.toStdString());
        EXPECT_FALSE(CompanionBookingWindow::forProduct(product, now));
    }
}

TEST_P(CompanionInputRulesTest, TimesAndDaysAreBeijingCalendarDays)
{
    const auto window = CompanionBookingWindow::forProduct(windowProduct(), ruleInstant("2025-05-01T02:00:00Z"));
    ASSERT_TRUE(window);
    const QList<Instant> whole = window->times(QDate(2025, 5, 10));
    ASSERT_EQ(whole.size(), 1440);
    EXPECT_EQ(whole.first(), ruleInstant("2025-05-09T16:00:00Z"));
    EXPECT_EQ(whole.last(), ruleInstant("2025-05-10T15:59:00Z"));
    EXPECT_TRUE(window->times(QDate(2025, 7, 2)).isEmpty());
    // The first day: 12:01 Beijing to 23:59.
    const QList<Instant> first = window->times(QDate(2025, 5, 1));
    ASSERT_EQ(first.size(), 12 * 60 - 1);
    EXPECT_EQ(first.first(), ruleInstant("2025-05-01T04:01:00Z"));

    EXPECT_EQ(CompanionBookingWindow::day(ruleInstant("2025-05-01T15:59:59Z")), QDate(2025, 5, 1));
    EXPECT_EQ(CompanionBookingWindow::day(ruleInstant("2025-05-01T16:00:00Z")), QDate(2025, 5, 2));
    EXPECT_EQ(CompanionBookingWindow::day(ruleInstant("1969-12-31T16:00:00Z")), QDate(1970, 1, 1));
}

TEST_P(CompanionInputRulesTest, OffersAndWholeNumbersAtTheirEdges)
{
    const std::vector<std::pair<const char *, std::optional<qint64>>> offers = { { "0.01", 1 }, { "12.5", 1250 },
        { " 12.50 ", 1250 }, { "1000000", 100000000 }, { "1000000.00", 100000000 }, { "1000000.01", std::nullopt },
        { "0", std::nullopt }, { "0.00", std::nullopt }, { "012", std::nullopt }, { "1.234", std::nullopt },
        { "-5", std::nullopt }, { "12,5", std::nullopt }, { "12.", std::nullopt }, { "", std::nullopt },
        { "12\n", 1200 }, { "１２", std::nullopt }, { "12345678", std::nullopt } };
    for (const auto &[text, expected] : offers) {
        SCOPED_TRACE(text);
        EXPECT_EQ(companionOfferMinor(QString::fromUtf8(text)), expected);
    }
    const std::vector<std::pair<const char *, std::optional<qint64>>> numbers = { { " 3 ", 3 }, { "0", 0 },
        { "007", 7 }, { "+3", std::nullopt }, { "3.0", std::nullopt }, { "", std::nullopt }, { "1 2", std::nullopt },
        { "-1", std::nullopt }, { "9223372036854775807", 9223372036854775807 },
        { "9223372036854775808", std::nullopt }, { "３", std::nullopt } };
    for (const auto &[text, expected] : numbers) {
        SCOPED_TRACE(text);
        EXPECT_EQ(companionWholeNumber(QString::fromUtf8(text)), expected);
    }
}

TEST_P(CompanionInputRulesTest, DemandStartsAtSixBeijingTwelveHoursAhead)
{
    EXPECT_EQ(companionDirectDemandDateStart(QDate(2025, 5, 2)), ruleInstant("2025-05-01T22:00:00Z"));
    const std::vector<std::pair<const char *, const char *>> earliest = {
        { "2025-05-01T02:00:00Z", "2025-05-01T22:00:00Z" }, // 10:00 Beijing
        { "2025-05-01T09:30:00Z", "2025-05-01T22:00:00Z" }, // 17:30 Beijing
        { "2025-05-01T10:00:00Z", "2025-05-01T22:00:00Z" }, // 18:00 Beijing: exactly twelve hours
        { "2025-05-01T10:30:00Z", "2025-05-02T22:00:00Z" }, // 18:30 Beijing
    };
    for (const auto &[now, expected] : earliest) {
        SCOPED_TRACE(now);
        EXPECT_EQ(companionDirectDemandEarliestDateStart(ruleInstant(now)), ruleInstant(expected));
    }
    const Instant now = ruleInstant("2025-05-01T00:00:00Z");
    EXPECT_TRUE(companionDirectDemandTimeAllowed(ruleInstant("2025-05-01T12:00:00Z"), now)); // 20:00 Beijing
    EXPECT_FALSE(companionDirectDemandTimeAllowed(ruleInstant("2025-05-01T11:59:59Z"), now));
    EXPECT_FALSE(companionDirectDemandTimeAllowed(ruleInstant("2025-05-05T21:59:00Z"), now)); // 05:59 Beijing
    EXPECT_TRUE(companionDirectDemandTimeAllowed(ruleInstant("2025-05-05T22:00:00Z"), now));  // 06:00 Beijing
    EXPECT_TRUE(companionDirectDemandTimeAllowed(ruleInstant("2025-05-05T15:59:00Z"), now));  // 23:59 Beijing
    EXPECT_FALSE(companionDirectDemandTimeAllowed(ruleInstant("2025-05-05T16:00:00Z"), now)); // 00:00 Beijing
}

TEST_P(CompanionInputRulesTest, PricingBodyRefusesTheFirstBrokenRule)
{
    const Instant now = ruleInstant("2025-05-01T00:00:00Z");
    CompanionDirectDemandInput input { QStringLiteral("city_walk"), QStringLiteral("  外滩观景台  "),
        QStringLiteral("120"), QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("300.5"),
        ruleInstant("2025-05-02T01:00:00Z") };
    const auto body = input.pricingBody(demandOptions(), now);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->dump(),
        R"({"service_type":"city_walk","location_name":"外滩观景台","duration_minutes":120,)"
        R"("start_at":"2025-05-02T01:00:00.000Z","adults":2,"children":0,"offered_price_minor":30050,)"
        R"("terms_version":3})");

    const QString longest(CompanionDirectDemandInput::kMaxLocationLength, u'路');
    CompanionDirectDemandInput atLimit = input;
    atLimit.locationName = longest;
    EXPECT_TRUE(atLimit.pricingBody(demandOptions(), now));

    const std::vector<std::pair<const char *, std::function<void(CompanionDirectDemandInput &)>>> broken = {
        { "unknown service", [](auto &in) { in.serviceType = QStringLiteral("city_tour"); } },
        { "location of spaces", [](auto &in) { in.locationName = QStringLiteral(" \u3000 "); } },
        { "location of 161", [&](auto &in) { in.locationName = longest + u'路'; } },
        { "duration below", [](auto &in) { in.durationMinutes = QStringLiteral("59"); } },
        { "duration above", [](auto &in) { in.durationMinutes = QStringLiteral("481"); } },
        { "no adults", [](auto &in) { in.adults = QStringLiteral("0"); } },
        { "too many adults", [](auto &in) { in.adults = QStringLiteral("5"); } },
        { "too many children", [](auto &in) { in.children = QStringLiteral("3"); } },
        { "children empty", [](auto &in) { in.children = QString(); } },
        { "bad offer", [](auto &in) { in.offeredPrice = QStringLiteral("0"); } },
        { "no start", [](auto &in) { in.startAt.reset(); } },
        { "start too soon", [](auto &in) { in.startAt = ruleInstant("2025-05-01T11:59:00Z"); } },
        { "start before six", [](auto &in) { in.startAt = ruleInstant("2025-05-02T21:59:00Z"); } },
    };
    for (const auto &[name, breakIt] : broken) {
        SCOPED_TRACE(name);
        CompanionDirectDemandInput changed = input;
        breakIt(changed);
        EXPECT_FALSE(changed.pricingBody(demandOptions(), now));
    }
}

INSTANTIATE_TEST_SUITE_P(MachineZones, CompanionInputRulesTest,
    testing::Values("Asia/Shanghai", "America/Los_Angeles", "Pacific/Kiritimati"));

} // namespace
