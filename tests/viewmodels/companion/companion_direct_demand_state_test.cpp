#include "viewmodels/companion/companion_direct_demand_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "constants/routes/app_routes.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using DemandField = CompanionDirectDemandForm::Field;

namespace {

Json demandService(const char *type, const char *label, const char *place)
{
    return Json { { "service_type", type }, { "service_label", label }, { "location_name", place }, { "timezone", "Asia/Shanghai" } };
}

Json demandOptions(Json services, qint64 termsVersion = 3)
{
    return Json { { "items", std::move(services) }, { "next_cursor", nullptr }, { "min_duration_minutes", 120 },
        { "max_duration_minutes", 720 }, { "max_adults", 6 }, { "max_children", 4 }, { "terms_version", termsVersion },
        { "rules", "确认人员后再付款。" } };
}

FakeResponse demandFailure(int status, qint64 code, const char *message)
{
    return FakeResponse::json(status, Json { { "code", code }, { "message", message }, { "data", nullptr } });
}

// The page's state against the loopback server on a fake clock: 2027-03-01 10:00 Beijing time.
class CompanionDirectDemandStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
            FakeResponse::envelope({ { "enabled", true }, { "history_enabled", true }, { "sales_enabled", true } }));
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/direct-demand-options"),
            [this](const RecordedRequest &) { return FakeResponse::envelope(options); });
        net.server.onMatch(QStringLiteral("GET"), QRegularExpression(QStringLiteral("/api/v2/companion/bookings/.+")),
            [this](const RecordedRequest &) { return originalAnswer ? *originalAnswer : FakeResponse::envelope(original); });
        net.server.onMatch(QStringLiteral("POST"), QRegularExpression(QStringLiteral("/api/v[12]/companion/direct-demand-quotes")),
            [this](const RecordedRequest &sent) {
                quotes.append(sent);
                if (nowAfterQuote)
                    clock.setNow(*nowAfterQuote);
                return FakeResponse::envelope(quote);
            });
        net.server.onMatch(QStringLiteral("POST"), QRegularExpression(QStringLiteral("/api/v[12]/companion/bookings.*")),
            [this](const RecordedRequest &sent) {
                writes.append(sent);
                return write;
            });
    }
    void TearDown() override { net.endRequests(); }

    std::unique_ptr<CompanionDirectDemandState> open(
        std::optional<QString> reviseId = std::nullopt, std::optional<QString> requoteId = std::nullopt)
    {
        auto state = std::make_unique<CompanionDirectDemandState>(container, clock, reviseId, requoteId);
        testsupport::runUntil([&] {
            const CompanionDirectDemandView &view = state->state();
            return (view.revising() || (!view.options.isLoading() && view.options.hasValue()))
                && (view.mode == CompanionDirectDemandMode::publish || view.original || view.commandFailure);
        });
        return state;
    }
    // A demand every rule accepts, ready to publish.
    void fill(CompanionDirectDemandState &state)
    {
        state.chooseService(QStringLiteral("city_walk"));
        state.setText(DemandField::duration, QStringLiteral("180"));
        state.setText(DemandField::offer, QStringLiteral("450"));
        state.setText(DemandField::adults, QStringLiteral("2"));
        state.setText(DemandField::contactName, QStringLiteral(" 林小雨 "));
        state.setText(DemandField::contactPhone, QStringLiteral("13800000001"));
        state.setText(DemandField::notes, QStringLiteral("想拍夜景"));
        state.chooseDate(QDate(2027, 3, 5));
        state.setAccepted(true);
    }
    CompanionDirectDemandOutcome submit(CompanionDirectDemandState &state)
    {
        return testsupport::runTask(state.submit());
    }

    Json options = demandOptions(Json::array({ demandService("shanghai_disney", "上海迪士尼陪玩", "上海迪士尼乐园"),
        demandService("city_walk", "城市漫步讲解", "外滩观景平台") }));
    Json original { { "id", "cb/66 1" }, { "version", 4 }, { "service_type", "city_walk" }, { "product_title", "城市漫步讲解" },
        { "location_name", "武康大楼" }, { "duration_minutes", 180 }, { "total_minor", 36050 }, { "payable_minor", 36000 },
        { "adults", 1 }, { "children", 0 }, { "max_adults", 3 }, { "max_children", 1 }, { "start_at", "2027-03-07T22:00:00Z" },
        { "contact_name", "陈一舟" }, { "contact_phone", "138****0002" }, { "notes", "老建筑" }, { "rules", "原规则" } };
    Json quote { { "id", "dq-1" }, { "total_minor", 45000 }, { "payable_minor", 45000 }, { "expires_at", "2027-03-01T02:15:00Z" } };
    FakeResponse write = FakeResponse::envelope(Json { { "id", "cb-66101" }, { "status", "MATCHING" } });
    // In place of the original demand, when set.
    std::optional<FakeResponse> originalAnswer;
    QList<RecordedRequest> quotes;
    // Where the clock stands once a quote was given.
    std::optional<Instant> nowAfterQuote;
    QList<RecordedRequest> writes;
    testsupport::FakeClock clock { *Instant::parseIso(QStringLiteral("2027-03-01T02:00:00Z")) };
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// One service is chosen for a new demand with its meeting place; two or more leave the choice to the user; none
// closes the form.
TEST_F(CompanionDirectDemandStateTest, TheOptionsDecideTheFirstService)
{
    const struct {
        const char *what;
        Json services;
        std::optional<QString> selected;
        QString place;
        bool form;
    } cases[] = {
        { "one", Json::array({ demandService("city_walk", "城市漫步讲解", "外滩观景平台") }), QStringLiteral("city_walk"),
            QStringLiteral("外滩观景平台"), true },
        { "two", options["items"], std::nullopt, QString(), true },
        { "none", Json::array(), std::nullopt, QString(), false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        options = demandOptions(row.services);
        const auto state = open();
        const CompanionDirectDemandView &view = state->state();
        EXPECT_EQ(view.form.serviceType, row.selected);
        EXPECT_EQ(view.form.location, row.place);
        EXPECT_EQ(view.formShown(), row.form);
        EXPECT_EQ(view.bottomBarShown(), row.form);
        if (!row.selected && row.form) {
            EXPECT_EQ(view.serviceText(), QStringLiteral("请选择服务类型"));
        }
    }
}

TEST_F(CompanionDirectDemandStateTest, AnotherServiceReplacesTheTypedPlaceAndChangedRulesClearTheConsent)
{
    const auto state = open();
    state->chooseService(QStringLiteral("city_walk"));
    state->setText(DemandField::location, QStringLiteral("我自己的地点"));
    state->chooseService(QStringLiteral("city_walk"));
    EXPECT_EQ(state->state().form.location, QStringLiteral("我自己的地点"));
    state->chooseService(QStringLiteral("shanghai_disney"));
    EXPECT_EQ(state->state().form.location, QStringLiteral("上海迪士尼乐园"));

    state->setAccepted(true);
    options["terms_version"] = 4;
    state->reloadOptions();
    testsupport::runUntil([&] { return state->state().loadedOptions() && state->state().loadedOptions()->termsVersion == 4; });
    EXPECT_FALSE(state->state().form.accepted);
}

// The date picker opens at the first day whose 06:00 Beijing time is twelve hours away, whatever the machine's
// zone (this test also runs west of Greenwich); a date too soon leaves no date.
TEST_F(CompanionDirectDemandStateTest, TheEarliestDayIsTwelveHoursAhead)
{
    const struct {
        const char *now;
        QDate earliest;
    } cases[] = {
        { "2027-03-01T11:00:00Z", QDate(2027, 3, 3) }, // 19:00 Beijing time
        { "2027-03-01T09:00:00Z", QDate(2027, 3, 2) }, // 17:00
    };
    const auto state = open();
    for (const auto &row : cases) {
        SCOPED_TRACE(row.now);
        clock.setNow(*Instant::parseIso(QString::fromLatin1(row.now)));
        EXPECT_EQ(state->earliestDay(), row.earliest);
        state->chooseDate(row.earliest.addDays(-1));
        EXPECT_FALSE(state->state().form.start);
        state->chooseDate(row.earliest);
        EXPECT_EQ(state->state().form.start, *Instant::parseIso(row.earliest.addDays(-1).toString(Qt::ISODate) + QStringLiteral("T22:00:00Z")));
        EXPECT_EQ(state->state().dateText(),
            QStringLiteral("%1年%2月%3日").arg(row.earliest.year()).arg(row.earliest.month()).arg(row.earliest.day()));
    }
}

TEST_F(CompanionDirectDemandStateTest, APublicationQuotesThenWritesAndLeadsToTheBooking)
{
    const auto state = open();
    fill(*state);
    ASSERT_TRUE(state->state().buttonEnabled(clock.now()));
    const CompanionDirectDemandOutcome outcome = submit(*state);
    EXPECT_EQ(outcome.destination, AppRoutes::companionBookingPath(QStringLiteral("cb-66101")));
    ASSERT_EQ(quotes.size(), 1);
    EXPECT_EQ(quotes[0].path, QStringLiteral("/api/v2/companion/direct-demand-quotes"));
    EXPECT_EQ(quotes[0].json->dump(),
        Json({ { "service_type", "city_walk" }, { "location_name", "外滩观景平台" }, { "duration_minutes", 180 },
                 { "start_at", "2027-03-04T22:00:00.000Z" }, { "adults", 2 }, { "children", 0 },
                 { "offered_price_minor", 45000 }, { "terms_version", 3 } })
            .dump());
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].path, QStringLiteral("/api/v2/companion/bookings"));
    EXPECT_EQ(writes[0].json->dump(),
        Json({ { "quote_id", "dq-1" }, { "contact_name", "林小雨" }, { "contact_phone", "13800000001" }, { "notes", "想拍夜景" } })
            .dump());
    EXPECT_FALSE(writes[0].header("Idempotency-Key").isEmpty());
    EXPECT_FALSE(state->state().pendingWrite);
}

// A quote that is already past, or has no end, is not used; a travel date that fell too close meanwhile is not
// either.
TEST_F(CompanionDirectDemandStateTest, AnExpiredQuoteOrAStaleDateWritesNothing)
{
    const struct {
        const char *what;
        Json expiresAt;
        std::optional<Instant> nowAfterQuote;
        QString alert;
    } cases[] = {
        { "expired", "2027-03-01T01:59:00Z", std::nullopt, CompanionDirectDemandView::kQuoteExpired },
        { "no end", nullptr, std::nullopt, CompanionDirectDemandView::kQuoteExpired },
        // Ten hours before the start when the quote came back.
        { "too close", "2027-03-05T12:00:00Z", Instant::parseIso(QStringLiteral("2027-03-04T12:00:00Z")),
            CompanionDirectDemandView::kDateStale },
    };
    const auto state = open();
    fill(*state);
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        quote["expires_at"] = row.expiresAt;
        nowAfterQuote = row.nowAfterQuote;
        EXPECT_EQ(submit(*state).alert, row.alert);
    }
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_FALSE(state->state().pendingWrite);
}

// After a write whose outcome is unknown the form is locked, the page cannot be left, and only the kept body goes
// out again under the same key, without a new quote; a refusal that says nothing happened unlocks it, a 40902
// does not.
TEST_F(CompanionDirectDemandStateTest, AnUnknownOutcomeLocksTheFormAndResendsOnlyTheKeptBody)
{
    const struct {
        const char *what;
        FakeResponse settle;
        bool locked;
    } cases[] = {
        { "refused", demandFailure(200, 40001, "请填写联系姓名"), false },
        { "still unsure", demandFailure(409, 40902, "请求处理中"), true },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        quotes.clear();
        writes.clear();
        container.read(companionCommandsProvider.notifier())->dismissError();
        const auto state = open();
        fill(*state);
        write = demandFailure(503, 50300, "服务暂时不可用");
        (void)submit(*state);
        const CompanionDirectDemandView &view = state->state();
        ASSERT_TRUE(view.pendingWrite);
        EXPECT_TRUE(view.formBusy());
        EXPECT_TRUE(view.leaveBlocked());
        EXPECT_EQ(view.buttonLabel(), CompanionDirectDemandView::kRecheck);
        state->setText(DemandField::offer, QStringLiteral("999"));
        state->chooseDate(QDate(2027, 3, 9));
        EXPECT_EQ(state->state().form.offer, QStringLiteral("450"));
        // The options read again change nothing of the locked form.
        options["terms_version"] = 9;
        state->reloadOptions();
        container.read(companionCommandsProvider.notifier())->dismissError();

        write = row.settle;
        EXPECT_TRUE(state->state().buttonEnabled(clock.now()));
        (void)submit(*state);
        EXPECT_EQ(quotes.size(), 1);
        ASSERT_EQ(writes.size(), 2);
        EXPECT_EQ(writes[1].body, writes[0].body);
        EXPECT_EQ(writes[1].header("Idempotency-Key"), writes[0].header("Idempotency-Key"));
        EXPECT_EQ(state->state().pendingWrite.has_value(), row.locked);
        EXPECT_EQ(state->state().leaveBlocked(), row.locked);
        EXPECT_EQ(state->state().loadedOptions()->termsVersion, row.locked ? 3 : 9);
        options["terms_version"] = 3;
    }
}

// A revision changes only the date, people and notes, takes no quote, and writes to the demand's id as one path
// segment under a key holding the id as given.
TEST_F(CompanionDirectDemandStateTest, ARevisionWritesTheDateThePeopleAndTheNotes)
{
    const auto state = open(QStringLiteral("cb/66 1"));
    const CompanionDirectDemandView &view = state->state();
    ASSERT_TRUE(view.original);
    EXPECT_EQ(view.title(), QStringLiteral("修改待匹配需求"));
    EXPECT_EQ(view.shownPrice(), 36000);
    EXPECT_EQ(view.serviceText(), QStringLiteral("城市漫步讲解"));
    for (const DemandField field : { DemandField::location, DemandField::duration, DemandField::offer,
             DemandField::contactName, DemandField::contactPhone })
        EXPECT_FALSE(view.editable(field)) << static_cast<unsigned>(field);
    state->setText(DemandField::adults, QStringLiteral("4"));
    state->setAccepted(true);
    EXPECT_FALSE(state->state().valid(clock.now()));
    state->setText(DemandField::adults, QStringLiteral("3"));
    state->setText(DemandField::notes, QStringLiteral(" 改到周日 "));
    state->chooseDate(QDate(2027, 3, 7));
    write = FakeResponse::envelope(Json { { "id", "cb/66 1" }, { "status", "MATCHING" } });
    const CompanionDirectDemandOutcome outcome = submit(*state);
    EXPECT_EQ(outcome.destination, AppRoutes::companionBookingPath(QStringLiteral("cb/66 1")));
    EXPECT_TRUE(quotes.isEmpty());
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].path, QStringLiteral("/api/v1/companion/bookings/cb%2F66%201/revise"));
    EXPECT_EQ(writes[0].json->dump(),
        Json({ { "expected_version", 4 }, { "start_at", "2027-03-06T22:00:00.000Z" }, { "adults", 3 }, { "children", 0 },
                 { "notes", "改到周日" } })
            .dump());
}

// A failed read of the original stays on the page once its alert closed (no spinner without end), and a retry
// reads it again.
TEST_F(CompanionDirectDemandStateTest, AFailedReadOfTheOriginalOffersItsRetry)
{
    originalAnswer = demandFailure(500, 50000, "服务繁忙");
    const auto state = open(QStringLiteral("cb/66 1"));
    testsupport::runUntil([&] { return state->state().originalFailure != nullptr; });
    state->failureShown(state->state().commandFailure);
    EXPECT_FALSE(state->state().commandFailure);
    EXPECT_TRUE(state->state().originalFailure);
    EXPECT_FALSE(state->state().bottomBarShown());
    originalAnswer.reset();
    testsupport::runTask(state->loadOriginal());
    EXPECT_TRUE(state->state().original);
    EXPECT_FALSE(state->state().originalFailure);
    EXPECT_TRUE(state->state().bottomBarShown());
}

// Publishing again needs a service the options still have; the write carries the new quote and the version only.
TEST_F(CompanionDirectDemandStateTest, APublicationAgainTakesAFreshQuote)
{
    original["service_type"] = "retired_walk";
    const auto state = open(std::nullopt, QStringLiteral("cb/66 1"));
    ASSERT_TRUE(state->state().original);
    EXPECT_EQ(state->state().serviceText(), QStringLiteral("请选择服务类型"));
    EXPECT_EQ(state->state().form.offer, QStringLiteral("360.50"));
    EXPECT_FALSE(state->state().editable(DemandField::notes));
    EXPECT_FALSE(state->state().editable(DemandField::contactPhone));
    state->chooseDate(QDate(2027, 3, 8));
    state->setAccepted(true);
    EXPECT_FALSE(state->state().pricingBody(clock.now()));
    state->chooseService(QStringLiteral("city_walk"));
    ASSERT_TRUE(state->state().pricingBody(clock.now()));
    (void)submit(*state);
    ASSERT_EQ(quotes.size(), 1);
    EXPECT_EQ(quotes[0].path, QStringLiteral("/api/v1/companion/direct-demand-quotes"));
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].path, QStringLiteral("/api/v1/companion/bookings/cb%2F66%201/requote"));
    EXPECT_EQ(writes[0].json->dump(), Json({ { "quote_id", "dq-1" }, { "expected_version", 4 } }).dump());
}

// The demand page's in-app paths keep an id whole as a query value: one holding "&legacy_rule=true" stays the id.
TEST_F(CompanionDirectDemandStateTest, TheDemandPathsEncodeTheIdAsAQueryValue)
{
    const QString id = QStringLiteral("cb-1&legacy_rule=true");
    for (const QString &path : { AppRoutes::companionDirectDemandRevisePath(id), AppRoutes::companionDirectDemandRequotePath(id) }) {
        SCOPED_TRACE(path.toStdString());
        const QUrlQuery query(QUrl(path).query(QUrl::FullyEncoded));
        EXPECT_FALSE(query.hasQueryItem(QStringLiteral("legacy_rule")));
        const QString key = path.contains(QStringLiteral("requote")) ? QStringLiteral("requote_booking_id") : QStringLiteral("booking_id");
        EXPECT_EQ(query.queryItemValue(key, QUrl::FullyDecoded), id);
    }
}

} // namespace
