#include "pages/companion/companion_booking_detail_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/companion/companion_booking.h"
#include "async/fire_and_forget.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_scaffold.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/companion/companion_read_providers.h"
#include "support/run_task.h"
#include "viewmodels/companion/companion_booking_detail_state.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// The page against the loopback server, without a router: what it draws and which locations it opens.
class CompanionBookingDetailPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
            FakeResponse::envelope({ { "enabled", true }, { "history_enabled", true } }));
        net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v2/companion/bookings/"),
            [this](const RecordedRequest &) { return FakeResponse::envelope(record); });
    }
    void TearDown() override
    {
        page.reset();
        net.endRequests();
    }

    CompanionBookingDetailPage &open(CompanionBookingSlots slots = {})
    {
        auto state = std::make_unique<CompanionBookingDetailState>(
            container, QString::fromStdString(record["id"].get<std::string>()), net.clock, [] { return true; });
        page = std::make_unique<CompanionBookingDetailPage>(std::move(state), std::move(slots), nullptr);
        page->resize(440, 844);
        testsupport::runUntil([this] { return page->body()->shown() == CompanionAsyncView::Shown::content; });
        return *page;
    }
    [[nodiscard]] QStringList texts() const
    {
        QStringList shown;
        for (QLabel *label : page->body()->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                shown.append(label->text());
        return shown;
    }
    [[nodiscard]] QWidget *named(const QString &name) const { return page->body()->findChild<QWidget *>(name); }

    Json record { { "id", "cb-1&legacy_rule=true" }, { "status", "BOOKED" }, { "viewer_role", "buyer" }, { "version", 1 },
        { "product_title", "<b>外滩</b>漫步" }, { "total_minor", 19900 }, { "payable_minor", 17900 }, { "paid_minor", 17900 },
        { "provider_income_minor", 14320 }, { "provider_profile", Json { { "display_name", "苏苏" } } } };
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
    std::unique_ptr<CompanionBookingDetailPage> page;
};

// The replacement offers open with the booking id as one query value, so an id holding "&legacy_rule=true" adds
// no parameter of its own; the help page opens as it is.
TEST_F(CompanionBookingDetailPageTest, TheReplacementOffersTakeTheIdAsOneQueryValue)
{
    QSignalSpy opened(&open(), &CompanionBookingDetailPage::opened);
    auto *replacements = qobject_cast<QPushButton *>(named(QStringLiteral("booking-replacements")));
    ASSERT_TRUE(replacements);
    replacements->click();
    qobject_cast<QPushButton *>(named(QStringLiteral("booking-help")))->click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.value(0).value(0).toString(), QStringLiteral("/companion/replacements?booking_id=cb-1%26legacy_rule%3Dtrue"));
    EXPECT_EQ(opened.value(1).value(0).toString(), QStringLiteral("/mine/help"));
}

// The route's makers place the bar and the in-page actions of a read booking (without a guard: only the claimable
// list shares one among its rows, so an action right after another is not refused); the buyer reads the costs below
// the actions and the staff profile, staff their agreed pay and no profile; markup shows as it was sent.
TEST_F(CompanionBookingDetailPageTest, SlotsAndSectionsFollowTheViewer)
{
    for (const char *role : { "buyer", "provider" }) {
        SCOPED_TRACE(role);
        record["viewer_role"] = role;
        container.invalidate(companionBookingProvider(QString::fromStdString(record["id"].get<std::string>())));
        QList<CompanionActionsForm> forms;
        CompanionBookingSlots slots;
        slots.actions = [&forms](const CompanionBooking &, CompanionActionsForm form, ActionGuard *guard, QWidget *parent) -> QWidget * {
            EXPECT_FALSE(guard);
            forms.append(form);
            auto *made = new QWidget(parent);
            made->setObjectName(QStringLiteral("placed-actions"));
            return made;
        };
        open(std::move(slots));
        EXPECT_TRUE(forms.contains(CompanionActionsForm::Bar));
        EXPECT_TRUE(forms.contains(CompanionActionsForm::InPage));
        const QStringList shown = texts();
        const bool staff = QLatin1String(role) == QLatin1String("provider");
        EXPECT_TRUE(shown.contains(QStringLiteral("<b>外滩</b>漫步")));
        EXPECT_EQ(shown.contains(QStringLiteral("约定服务报酬 ¥143.20")), staff);
        EXPECT_EQ(shown.contains(QStringLiteral("-¥20.00")), !staff);
        EXPECT_EQ(named(QStringLiteral("candidate-profile")) != nullptr, !staff);
        EXPECT_EQ(page->scaffold()->findChild<QWidget *>(QStringLiteral("placed-actions")) != nullptr, true);
        page.reset();
    }
}

// What the makers made (the actions with a dialog of theirs open, the cancellation block with a typed reason) is
// made once for the page's booking and stays through every reload, the loading view between included, with each
// new read handed to it.
TEST_F(CompanionBookingDetailPageTest, TheViewsTheMakersMadeStayThroughAReload)
{
    int made = 0;
    CompanionBookingSlots slots;
    slots.actions = [&made](const CompanionBooking &, CompanionActionsForm form, ActionGuard *, QWidget *parent) -> QWidget * {
        ++made;
        auto *view = new QWidget(parent);
        view->setObjectName(form == CompanionActionsForm::Bar ? QStringLiteral("bar-actions") : QStringLiteral("page-actions"));
        return view;
    };
    open(std::move(slots));
    const QPointer<QWidget> bar = page->scaffold()->findChild<QWidget *>(QStringLiteral("bar-actions"));
    const QPointer<QWidget> inPage = named(QStringLiteral("page-actions"));
    ASSERT_TRUE(bar && inPage);
    EXPECT_EQ(made, 2);
    record["version"] = 2;
    record["status"] = "IN_SERVICE";
    bool done = false;
    fireAndForget([](CompanionBookingDetailState *state, bool *done) -> QCoro::Task<void> {
        auto reloading = state->refresh();
        co_await std::move(reloading);
        *done = true;
    }(page->state(), &done));
    testsupport::runUntil([&] { return done && page->body()->shown() == CompanionAsyncView::Shown::content; });
    testsupport::runUntilSettled();
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(bar);
    EXPECT_TRUE(inPage);
    EXPECT_EQ(named(QStringLiteral("page-actions")), inPage.data());
}

} // namespace
