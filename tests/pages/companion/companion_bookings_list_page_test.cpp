/*
 * Checks which booking lists ask for action widgets, by handing each page a maker that notes the
 * booking, form and guard of every request in a list on the fixture. The claimable scope must fill
 * that list with one entry for each row, all holding the same guard, and the two other scopes must
 * leave it empty. Each check first waits for the three served rows, because an empty list of
 * requests means nothing before the rows have arrived.
 */
#include "pages/companion/companion_bookings_list_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/companion/companion_booking.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/companion/companion_bookings_list_row.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"
#include "viewmodels/companion/companion_bookings_list_state.h"

#include <QLabel>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// The pages read from the loopback server and are shown without a router: which rows carry the booking actions.
class CompanionBookingsListPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The same three rows answer every scope, so a difference between the lists comes from the
        // page's scope and not from the data; even the buyer's list gets rows that allow a claim.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/bookings"), [](const RecordedRequest &) {
            Json items = Json::array();
            for (const char *id : { "r1", "r2", "r3" })
                items.push_back(Json { { "id", id }, { "status", "MATCHING" }, { "product_title", "城市漫步" },
                    { "viewer_role", "provider" }, { "allowed_actions", Json::array({ "claim" }) } });
            return FakeResponse::envelope({ { "items", items } });
        });
    }
    // The pages are locals of the test body and are gone by now, so requests end while the client
    // and container still exist.
    void TearDown() override { net.endRequests(); }

    struct Made {
        QString id;
        CompanionActionsForm form;
        ActionGuard *guard;
    };
    // A page whose actions maker records what it is asked for.
    std::unique_ptr<CompanionBookingsPage> page(const QString &scope)
    {
        CompanionBookingSlots slots;
        // The maker captures the fixture, which outlives the pages, as those are destroyed with
        // the test body.
        slots.actions = [this](const CompanionBooking &booking, CompanionActionsForm form, ActionGuard *guard,
                            QWidget *parent) -> QWidget * {
            made.append(Made { booking.id, form, guard });
            return new QLabel(QStringLiteral("抢占预约"), parent);
        };
        auto shown = std::make_unique<CompanionBookingsPage>(
            std::make_unique<CompanionBookingsListState>(container, scope, std::nullopt), std::move(slots), nullptr);
        shown->resize(440, 844);
        shown->show();
        return shown;
    }

    QList<Made> made;
    // Must stay above the container, whose initializer takes the client from it; members are built
    // in this order and destroyed in reverse.
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("6") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// In the claimable list every row carries the list form of the booking actions, all under the tab's one guard, so
// one tap runs one action across the list; the buyer's and staff lists carry none.
TEST_F(CompanionBookingsListPageTest, OnlyClaimableRowsCarryTheActionsUnderOneGuard)
{
    const std::unique_ptr<CompanionBookingsPage> claimable = page(QStringLiteral("available"));
    testsupport::runUntil([&] { return claimable->findChildren<CompanionClaimableRow *>().size() == 3; });
    ASSERT_EQ(made.size(), 3);
    // Comparing rows with the guard the state itself holds is stronger than comparing them with
    // each other: three rows sharing some private guard would fail.
    ActionGuard *guard = claimable->state()->guard(CompanionBookingsListState::kAll);
    ASSERT_TRUE(guard);
    for (const Made &row : made) {
        SCOPED_TRACE(row.id.toStdString());
        EXPECT_EQ(row.form, CompanionActionsForm::List);
        EXPECT_EQ(row.guard, guard);
    }
    // The row must also be the direct parent of its actions, so the widget is owned by the row and
    // goes with it.
    for (CompanionClaimableRow *row : claimable->findChildren<CompanionClaimableRow *>())
        EXPECT_TRUE(row->actions() && row->actions()->parent() == row);

    // Drops the three entries of the claimable page, so whatever appears from here on was asked
    // for by the buyer or provider list.
    made.clear();
    for (const char *scope : { "buyer", "provider" }) {
        SCOPED_TRACE(scope);
        const std::unique_ptr<CompanionBookingsPage> own = page(QLatin1String(scope));
        // The list may still be null on the first passes, so the pointer is tested before its
        // store is read.
        testsupport::runUntil([&] { return own->list(CompanionBookingsListState::kAll)
                                        && own->list(CompanionBookingsListState::kAll)->store().count() == 3; });
        // A store holding three items does not prove that the rows are built, so the remaining
        // work settles before their lack of actions is checked.
        testsupport::runUntilSettled();
        EXPECT_TRUE(made.isEmpty());
        EXPECT_TRUE(own->findChildren<CompanionClaimableRow *>().isEmpty());
    }
}

} // namespace
