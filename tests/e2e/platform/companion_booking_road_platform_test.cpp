// One booking from first tap to payment in the real app against the local platform: 林小雨 chooses a product in
// the catalog, reserves it at the platform's quote and lands on her new booking; 旅行者苏苏 finds it among the
// requests she may claim and claims it; 林小雨 sees it held for 苏苏, accepts her, and is pointed to the phone app
// to pay. 苏苏 then reads the same booking as its staff member.
#include "e2e/platform/companion_journey.h"

#include "api/companion/companion_booking.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_bookings_list_row.h"
#include "pages/companion/companion_booking_detail_page.h"
#include "pages/companion/companion_bookings_list_page.h"
#include "pages/companion/companion_catalog_page.h"
#include "pages/companion/companion_reserve_page.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/companion/companion_booking_detail_state.h"
#include "viewmodels/companion/companion_catalog_state.h"
#include "viewmodels/companion/companion_reserve_state.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>

namespace e2e {
namespace {

const QString kRoadStaffPhone = QStringLiteral("13800000006");

class CompanionBookingRoadJourneyTest : public CompanionJourneyTest {
protected:
    // The app started afresh (consent, guide, sign-in) for another account, over the same platform.
    void restartAs(const QString &phone)
    {
        stop();
        QFile::remove(directory.filePath(QStringLiteral("preferences.json")));
        secure = std::make_shared<InMemorySecureStore>();
        start();
        signInToHome(phone, kSamplePassword);
    }
    // The booking page of the id once its record is read and shown in the status given.
    CompanionBookingDetailPage *bookingShown(const QString &id, const QString &status)
    {
        auto *page = dynamic_cast<CompanionBookingDetailPage *>(router()->currentPage());
        if (router()->currentLocation() != QStringLiteral("/companion/bookings/") + id || !page)
            page = openPage<CompanionBookingDetailPage>(QStringLiteral("/companion/bookings/") + id);
        if (!page)
            return nullptr;
        waitFor([&] {
            const CompanionBookingDetailView &view = page->state()->state();
            return view.settled() && view.booking.value().status == status
                && page->body()->shown() == CompanionAsyncView::Shown::content;
        });
        return page;
    }
    // The buyer's booking as the platform holds it.
    Json buyerBooking(const QString &id)
    {
        return platformRequest("GET", QStringLiteral("/api/v2/companion/bookings/") + id, nullptr, signedInToken(kFirstPhone))
            .value("data", Json::object());
    }
};

TEST_F(CompanionBookingRoadJourneyTest, ABookingGoesFromTheCatalogThroughAClaimToPayment)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);

    // The catalog: "去预约" on a product opens its reservation.
    auto *catalog = openPage<CompanionCatalogPage>(QStringLiteral("/companion"));
    ASSERT_TRUE(catalog);
    waitFor([&] { return catalog->catalogSection()->shown() == CompanionAsyncView::Shown::content && catalog->state()->state().salesOpen(); });
    QPushButton *reserve = visibleNamed<QPushButton>(catalog, QStringLiteral("catalog-book-cp-101"));
    ASSERT_TRUE(reserve);
    EXPECT_EQ(reserve->text(), QStringLiteral("去预约"));
    screenshot(QStringLiteral("companion-road-catalog"));
    const QString reserveAt = QStringLiteral("/companion/products/cp-101/reserve");
    waitFor([&] {
        if (router()->currentLocation() != reserveAt)
            tap(reserve);
        return router()->currentLocation() == reserveAt && dynamic_cast<CompanionReservePage *>(router()->currentPage());
    });
    auto *page = dynamic_cast<CompanionReservePage *>(router()->currentPage());

    // The reservation: the day three Beijing days ahead at 10:00, her contacts, the agreement, then the quote.
    pickReserveStart(page, Instant::fromDateTime(QDateTime::currentDateTimeUtc()).toBeijing().date().addDays(3));
    waitFor([&] { return page->state()->state().startAt.has_value(); });
    visibleNamed<QLineEdit>(page, QStringLiteral("reserve-contact-name"))->setText(QStringLiteral("林小雨"));
    visibleNamed<QLineEdit>(page, QStringLiteral("reserve-contact-phone"))->setText(kFirstPhone);
    page->findChild<QCheckBox *>(QStringLiteral("reserve-agreement"))->click();
    waitFor([&] { return page->state()->state().quote.has_value() && page->actionButton()->isEnabled(); });
    EXPECT_EQ(page->actionButton()->text(), QStringLiteral("确认费用并发布预约"));
    waitFor([&] { return showsText(page, QStringLiteral("¥688.00")); });
    screenshot(QStringLiteral("companion-road-reserve-quote"), reserveCostsShown(page));

    // Sent: the app stands on the booking's own page, waiting for staff.
    const QPointer<QWidget> reservation = router()->currentPage();
    tap(page->actionButton());
    waitFor([&] {
        return router()->currentPage() != reservation && dynamic_cast<CompanionBookingDetailPage *>(router()->currentPage())
            && router()->currentLocation().startsWith(QStringLiteral("/companion/bookings/cb-65"));
    });
    const QString id = router()->currentLocation().mid(QStringLiteral("/companion/bookings/").size());
    CompanionBookingDetailPage *made = bookingShown(id, QStringLiteral("MATCHING"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->state()->state().booking.value().id, id);
    EXPECT_EQ(buyerBooking(id).value("status", std::string()), "MATCHING");
    screenshot(QStringLiteral("companion-road-booking-new"));

    // 苏苏 finds it among the bookings she may claim and claims it from its row; the app opens the booking.
    restartAs(kRoadStaffPhone);
    auto *available = openPage<CompanionBookingsPage>(QStringLiteral("/companion/bookings?scope=available"));
    ASSERT_TRUE(available);
    NuvoPagedListBase *list = nullptr;
    waitFor([&] {
        list = available->list(QStringLiteral("all"));
        return list && list->store().indexOfKey(id) >= 0;
    });
    QPushButton *claim = nullptr;
    waitFor([&] {
        QWidget *card = visibleNamed<QWidget>(available, QStringLiteral("companion-booking-card-") + id);
        claim = card ? named(card->parentWidget(), QStringLiteral("companion-action-claim")) : nullptr;
        return claim && claim->isEnabled();
    });
    if (QScrollArea *scroll = list->scrollArea())
        scroll->ensureWidgetVisible(claim->parentWidget());
    screenshot(QStringLiteral("companion-road-claimable"), { .sizes = { QSize(440, 844) } });
    tap(claim);
    CompanionBookingDetailPage *held = nullptr;
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/companion/bookings/") + id; });
    held = bookingShown(id, QStringLiteral("CANDIDATE_HELD"));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->state()->state().booking.value().viewerRole, QStringLiteral("provider"));
    EXPECT_TRUE(named(held, QStringLiteral("companion-action-withdraw_claim")));
    EXPECT_FALSE(named(held, QStringLiteral("companion-action-accept")));
    screenshot(QStringLiteral("companion-road-booking-staff"));

    // 林小雨 reads it held for 苏苏 with the platform's choices, and accepts her.
    restartAs(kFirstPhone);
    CompanionBookingDetailPage *buyer = bookingShown(id, QStringLiteral("CANDIDATE_HELD"));
    ASSERT_TRUE(buyer);
    waitFor([&] { return named(buyer, QStringLiteral("companion-action-accept")) != nullptr; });
    EXPECT_EQ(named(buyer, QStringLiteral("companion-action-accept"))->text(), QStringLiteral("确认此人员"));
    EXPECT_TRUE(named(buyer, QStringLiteral("companion-action-reject")));
    EXPECT_FALSE(named(buyer, QStringLiteral("companion-action-withdraw_claim")));
    EXPECT_TRUE(showsText(buyer, QStringLiteral("旅行者苏苏")));
    screenshot(QStringLiteral("companion-road-booking-held"));
    tap(named(buyer, QStringLiteral("companion-action-accept")));
    waitFor([&] {
        const CompanionBookingDetailView &state = buyer->state()->state();
        return state.settled() && state.booking.value().status == QStringLiteral("AWAITING_PAYMENT")
            && named(buyer, QStringLiteral("companion-action-pay")) != nullptr;
    });
    EXPECT_EQ(buyerBooking(id).value("status", std::string()), "AWAITING_PAYMENT");

    // Payment points to the phone app and sends nothing.
    QPushButton *pay = named(buyer, QStringLiteral("companion-action-pay"));
    EXPECT_EQ(pay->text(), QStringLiteral("前往付款"));
    tap(pay);
    waitFor([&] {
        NuvoToastMessage *toast = NuvoToast::current();
        return toast && toast->message() == QStringLiteral("请在手机应用中使用微信或支付宝付款");
    });
    EXPECT_EQ(router()->currentPage(), buyer);
    const Json after = buyerBooking(id);
    EXPECT_EQ(after.value("status", std::string()), "AWAITING_PAYMENT");
    EXPECT_TRUE(after.value("payment_attempts", Json::array()).empty());
}

} // namespace
} // namespace e2e
