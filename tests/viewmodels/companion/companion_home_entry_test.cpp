#include "viewmodels/companion/companion_home_entry_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/companion/companion_status_providers.h"
#include "components/companion/companion_entry_surface.h"
#include "pages/companion/companion_home_entry.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_providers.h"
#include "support/run_task.h"

#include <QPushButton>
#include <QStringList>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

const QString kStatusPath = QStringLiteral("/api/v1/companion/status");
const QString kBookingsPath = QStringLiteral("/api/v1/companion/bookings");

class CompanionHomeEntryTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), kStatusPath, [this](const RecordedRequest &) { return status; });
        net.server.on(QStringLiteral("GET"), kBookingsPath, [this](const RecordedRequest &) { return bookings; });
    }

    static FakeResponse statusOf(Json flags) { return FakeResponse::envelope(std::move(flags)); }

    [[nodiscard]] int readsOf(const QString &path) const
    {
        int count = 0;
        for (const RecordedRequest &request : net.server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    // Waits until the status and, when the entry shows, the bookings page have settled.
    void settle(CompanionHomeEntryState &state)
    {
        testsupport::runUntil([this] { return !container.read(companionStatusProvider).isLoading(); });
        if (state.state().visible) {
            const auto key = CompanionBookingsKey::buyerFirstPage();
            testsupport::runUntil([&] { return !container.read(companionBookingsProvider(key)).isLoading(); });
        }
        testsupport::drainEvents();
    }

    FakeResponse status = statusOf({ { "enabled", true }, { "sales_enabled", true } });
    FakeResponse bookings = FakeResponse::envelope(Json {
        { "items", Json::array({ { { "id", "b 1" }, { "status", "BOOKED" }, { "service_type", "city_walk" } } }) } });
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

TEST_F(CompanionHomeEntryTest, FollowsTheServiceStatus)
{
    struct Case {
        const char *name;
        Json flags;
        bool visible;
        bool demand;
        QString subtitle;
        QString button;
        QString location;
    };
    const Case cases[] = {
        { "on", { { "enabled", true }, { "sales_enabled", true } }, true, true,
            QStringLiteral("自主报价，工作人员自主接单"), QStringLiteral("发布需求"),
            QStringLiteral("/companion/demands/new") },
        { "sales off", { { "enabled", true } }, true, true, QStringLiteral("新预约暂未开放，已有订单可查询"),
            QStringLiteral("查看服务"), QStringLiteral("/companion") },
        { "history only", { { "history_enabled", true } }, true, false, {}, {}, {} },
        { "off", { { "enabled", false }, { "history_enabled", false } }, false, false, {}, {}, {} },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        net.server.clear();
        status = statusOf(row.flags);
        container.invalidate(companionStatusProvider);
        CompanionHomeEntryState state(container);
        settle(state);
        const CompanionHomeEntryView &view = state.state();
        EXPECT_EQ(view.visible, row.visible);
        EXPECT_EQ(view.showDemandCard, row.demand);
        EXPECT_EQ(view.demandSubtitle, row.subtitle);
        EXPECT_EQ(view.demandButton, row.button);
        EXPECT_EQ(view.demandLocation, row.location);
        EXPECT_FALSE(view.showRetryNotice);
        if (row.visible) {
            EXPECT_EQ(view.recentTitle, QStringLiteral("我的订单 · 待服务"));
            EXPECT_EQ(view.recentLocation, QStringLiteral("/companion/bookings/b%201"));
        } else {
            // Nothing shows, so the bookings are not asked for.
            EXPECT_EQ(readsOf(kBookingsPath), 0);
        }
    }
}

TEST_F(CompanionHomeEntryTest, WithoutOrdersTheRowOpensTheBookingsList)
{
    bookings = FakeResponse::envelope(Json { { "items", Json::array() } });
    CompanionHomeEntryState state(container);
    settle(state);
    EXPECT_EQ(state.state().recentTitle, QStringLiteral("我的订单"));
    EXPECT_EQ(state.state().recentLocation, QStringLiteral("/companion/bookings"));

    // A failed bookings page keeps the plain row.
    bookings = FakeResponse::json(500, Json::object());
    container.invalidate(companionBookingsProvider(CompanionBookingsKey::buyerFirstPage()));
    settle(state);
    EXPECT_TRUE(state.state().visible);
    EXPECT_EQ(state.state().recentLocation, QStringLiteral("/companion/bookings"));
}

TEST_F(CompanionHomeEntryTest, AFirstLoadFailureShowsNothingAndALaterOneKeepsTheEntryWithARetry)
{
    status = FakeResponse::json(500, Json::object());
    {
        CompanionHomeEntryState failing(container);
        settle(failing);
        EXPECT_FALSE(failing.state().visible);
    }

    status = statusOf({ { "history_enabled", true } });
    CompanionHomeEntryState state(container);
    container.invalidate(companionStatusProvider);
    settle(state);
    ASSERT_TRUE(state.state().visible);
    EXPECT_FALSE(state.state().showRetryNotice);

    status = FakeResponse::json(503, Json::object());
    state.retryStatus();
    settle(state);
    EXPECT_TRUE(state.state().visible);
    EXPECT_TRUE(state.state().showRetryNotice);
    EXPECT_FALSE(state.state().retrying);
    EXPECT_FALSE(state.state().showDemandCard) << "the last known status still decides";

    // Retrying: the notice stays, disabled, until the read settles; a success takes it away.
    status = FakeResponse { 200,
        QByteArray(Json { { "code", 0 }, { "message", "ok" }, { "data", { { "enabled", true } } } }.dump().c_str()), {},
        200 };
    state.retryStatus();
    testsupport::runUntil([&] { return state.state().retrying; });
    EXPECT_TRUE(state.state().showRetryNotice);
    settle(state);
    EXPECT_FALSE(state.state().showRetryNotice);
    EXPECT_TRUE(state.state().showDemandCard);
}

TEST_F(CompanionHomeEntryTest, AnotherAccountNeverSeesThePreviousAccountsOrder)
{
    CompanionHomeEntryState state(container);
    settle(state);
    ASSERT_EQ(state.state().recentLocation, QStringLiteral("/companion/bookings/b%201"));

    const QByteArray otherPage = Json { { "code", 0 }, { "message", "ok" },
        { "data", { { "items", Json::array({ { { "id", "b8" }, { "status", "COMPLETED" } } }) } } } }
                                     .dump()
                                     .c_str();
    bookings = FakeResponse { 200, otherPage, {}, 300 };
    // Every state the entry shows from the switch on, so the one while the new account's orders load is seen
    // however long the loaded machine holds the test.
    QStringList shown;
    const QMetaObject::Connection recording = QObject::connect(&state, &StateHolderBase::stateChanged, &state, [&] {
        if (state.state().visible)
            shown.append(state.state().recentTitle + u'|' + state.state().recentLocation);
    });
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
            { .persist = false, .userId = QStringLiteral("8") });
    testsupport::runUntil([&] { return state.state().recentLocation == QStringLiteral("/companion/bookings/b8"); });
    EXPECT_EQ(state.state().recentTitle, QStringLiteral("我的订单 · 已完成"));
    EXPECT_TRUE(shown.contains(QStringLiteral("我的订单|/companion/bookings"))) << shown.join(u' ').toStdString();
    EXPECT_FALSE(std::any_of(shown.cbegin(), shown.cend(),
        [](const QString &one) { return one.endsWith(QStringLiteral("/companion/bookings/b%201")); }))
        << shown.join(u' ').toStdString();
    QObject::disconnect(recording);
}

TEST_F(CompanionHomeEntryTest, TheWidgetShowsTheKeyedPartsAndAsksToOpenTheirRoutes)
{
    CompanionHomeEntry entry(std::make_unique<CompanionHomeEntryState>(container));
    entry.resize(600, 300);
    entry.show();
    settle(*entry.entryState());
    auto *card = entry.findChild<CompanionEntrySurface *>(QStringLiteral("companion-home-entry"));
    auto *recent = entry.findChild<CompanionEntrySurface *>(QStringLiteral("companion-home-recent"));
    auto *retry = entry.findChild<QPushButton *>(QStringLiteral("companion-home-retry"));
    ASSERT_TRUE(card && recent && retry);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(recent->isVisible());
    EXPECT_FALSE(retry->isVisible());

    QSignalSpy opened(&entry, &CompanionHomeEntry::openRequested);
    QTest::mouseClick(recent, Qt::LeftButton, Qt::NoModifier, recent->rect().center());
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QTest::keyClick(card, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0][0].toString(), QStringLiteral("/companion/bookings/b%201"));
    EXPECT_EQ(opened[1][0].toString(), QStringLiteral("/companion/demands/new"));
    EXPECT_EQ(opened[2][0].toString(), QStringLiteral("/companion/demands/new"));

    status = statusOf({ { "enabled", false } });
    container.invalidate(companionStatusProvider);
    settle(*entry.entryState());
    EXPECT_FALSE(entry.isVisible());
}

} // namespace
