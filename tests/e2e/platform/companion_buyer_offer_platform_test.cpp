// The buyer-offer reservation in the real app against the local platform: 林小雨 opens "发布服务需求" by its path
// (and as the requote her buyer-offer booking's actions offer), picks a pricing rule, offers her own price, gets the
// platform's quote for it, publishes, and lands on the booking page of the new booking, priced at her offer.
#include "e2e/platform/companion_journey.h"

#include "components/common/nuvo_choice_sheet.h"
#include "components/common/nuvo_date_picker.h"
#include "components/mine/mine_setting_row.h"
#include "pages/companion/companion_booking_detail_page.h"
#include "pages/companion/companion_reserve_page.h"
#include "viewmodels/companion/companion_booking_detail_state.h"
#include "viewmodels/companion/companion_reserve_state.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>

namespace e2e {
namespace {

// Both tests drive the reservation form up to an enabled action button and then share one last
// step, the helper below. What differs is the way in: the first opens the form by its path and
// fills every field, the second arrives from an existing booking and changes only the price.
class CompanionBuyerOfferJourneyTest : public CompanionJourneyTest {
protected:
    // Taps the button and waits for the booking page of a booking other than `old` to show its record.
    CompanionBookingDetailPage *publish(CompanionReservePage *page, const QString &old = {})
    {
        // A QPointer turns null when its widget is destroyed. With a raw pointer, a new page
        // allocated at the old page's address would compare equal to it and the wait would never
        // end well.
        const QPointer<QWidget> before = router()->currentPage();
        tap(page->actionButton());
        CompanionBookingDetailPage *detail = nullptr;
        waitFor([&] {
            detail = dynamic_cast<CompanionBookingDetailPage *>(router()->currentPage());
            // The null check must come first, since the cast gives null while another kind of page
            // is current, and the state is read last. With the default empty `old`, the excluded
            // location is the bare "/companion/bookings/", which the cb-65 prefix already rules
            // out.
            return detail && detail != before.data() && router()->currentLocation().startsWith(QStringLiteral("/companion/bookings/cb-65"))
                && router()->currentLocation() != QStringLiteral("/companion/bookings/") + old && detail->state()->state().settled();
        });
        return detail;
    }
};

TEST_F(CompanionBuyerOfferJourneyTest, ABuyerPublishesAnOfferOnAPricingRuleAndLandsOnItsBooking)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    auto *page = openPage<CompanionReservePage>(QStringLiteral("/companion/demands/new?legacy_rule=true"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->state()->state().mode, CompanionReserveMode::offer);
    waitFor([&] { return visibleNamed<QWidget>(page, QStringLiteral("reserve-rule")) != nullptr; });
    // The same button carries the progress of the form: this text stands while there is no quote,
    // and the publishing text checked further down replaces it.
    EXPECT_EQ(page->actionButton()->text(), QStringLiteral("等待费用核算"));

    QPointer<NuvoChoiceSheet> sheet;
    tap(visibleNamed<QWidget>(page, QStringLiteral("reserve-rule")));
    choose(QStringLiteral("外滩与武康路城市漫步讲解 · 上海外滩 · 180分钟 · 参考¥199.00"), sheet);
    waitFor([&] { return page->state()->state().ruleId == QStringLiteral("cp-102"); });
    waitFor([&] { return showsText(page, QStringLiteral("参考价 ¥199.00，可自行报价")); });

    // The offer differs from the rule's reference price of ¥199.00, so a quote that ignored the
    // typed price could not pass the checks below.
    visibleNamed<QLineEdit>(page, QStringLiteral("demand-offered-price"))->setText(QStringLiteral("250.50"));
    tap(visibleNamed<QWidget>(page, QStringLiteral("reserve-date")));
    NuvoDatePickerDialog *dialog = nullptr;
    waitFor([&] {
        // The dialog is looked up from the window, not from the page.
        dialog = visibleNamed<NuvoDatePickerDialog>(window.get(), QStringLiteral("nuvo-date-picker"));
        return dialog != nullptr;
    });
    // The day is counted in Beijing time, whatever the machine's zone. At 17:00 UTC on the 1st it
    // is already 01:00 on the 2nd in Beijing, so the date chosen is the 5th, not the 4th.
    dialog->calendar()->setSelectedDate(Instant::fromDateTime(QDateTime::currentDateTimeUtc()).toBeijing().date().addDays(3));
    waitFor([&] { return button(dialog, QStringLiteral("确定")) != nullptr; });
    tap(button(dialog, QStringLiteral("确定")));
    choose(QStringLiteral("10时"), sheet);
    choose(QStringLiteral("10:00"), sheet);
    // Date, hour and minute are chosen separately; the start time in the state shows that they
    // have come together.
    waitFor([&] { return page->state()->state().startAt.has_value(); });

    visibleNamed<QLineEdit>(page, QStringLiteral("reserve-contact-name"))->setText(QStringLiteral("林小雨"));
    visibleNamed<QLineEdit>(page, QStringLiteral("reserve-contact-phone"))->setText(QStringLiteral("13800000001"));
    // click() toggles the box without needing a mouse position, so it works even when the form has
    // it scrolled out of sight.
    page->findChild<QCheckBox *>(QStringLiteral("reserve-agreement"))->click();
    waitFor([&] {
        const CompanionReserveView &view = page->state()->state();
        // Amounts are whole minor units: 250.50 becomes 250 × 100 + 50 = 25050. Matching the
        // amount, not just the presence of a quote, ties the enabled button to this offer.
        return view.quote && view.quote->payableMinor == 25050 && page->actionButton()->isEnabled();
    });
    EXPECT_EQ(page->actionButton()->text(), QStringLiteral("确认报价并发布需求"));
    waitFor([&] { return showsText(page, QStringLiteral("¥250.50")); });
    screenshot(QStringLiteral("companion-buyer-offer-quote"));
    // The second picture shows the lower end of the form: the agreement is scrolled into view with
    // a vertical margin of 120 pixels.
    screenshot(QStringLiteral("companion-buyer-offer-quote-end"), { .arrange = [page] {
        auto *form = page->findChild<QScrollArea *>(QStringLiteral("companion-reserve-form"));
        QWidget *agreement = page->findChild<QWidget *>(QStringLiteral("reserve-agreement"));
        if (form && agreement)
            form->ensureWidgetVisible(agreement, 0, 120);
    } });

    CompanionBookingDetailPage *detail = publish(page);
    ASSERT_TRUE(detail);
    const CompanionBooking booking = detail->state()->state().booking.value();
    // The record must keep the offer: the product is the chosen rule cp-102, while the amount is
    // the buyer's 25050 and not the reference 19900.
    EXPECT_EQ(booking.pricingMode, QStringLiteral("buyer_offer_v1"));
    EXPECT_EQ(booking.productId, QStringLiteral("cp-102"));
    EXPECT_EQ(booking.payableMinor, 25050);
    EXPECT_EQ(booking.status, QStringLiteral("MATCHING"));
    screenshot(QStringLiteral("companion-buyer-offer-booking"), { .sizes = { QSize(440, 844) } });
}

// The booking page of a buyer-offer booking whose quote lapsed offers "重新核算费用并预约": the buyer-offer page
// opens as its requote with the old offer, and the new booking replaces the old one, which closes.
TEST_F(CompanionBuyerOfferJourneyTest, ABuyerRequotesHerOfferFromTheBookingActions)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    auto *old = openPage<CompanionBookingDetailPage>(QStringLiteral("/companion/bookings/cb-6211"));
    ASSERT_TRUE(old);
    waitFor([&] { return button(old, QStringLiteral("重新核算费用并预约")) != nullptr; });
    tap(button(old, QStringLiteral("重新核算费用并预约")));
    CompanionReservePage *page = nullptr;
    waitFor([&] {
        page = dynamic_cast<CompanionReservePage *>(router()->currentPage());
        // The prior booking has to be loaded before going on, because its total is dereferenced
        // below.
        return page && page->state()->state().priorBooking.has_value()
            && visibleNamed<QLineEdit>(page, QStringLiteral("demand-offered-price"));
    });
    EXPECT_EQ(page->state()->state().mode, CompanionReserveMode::offerRequote);
    // The prior booking's contacts, read-only, must pass the page's checks for the requote to be sent.
    EXPECT_EQ(visibleNamed<QLineEdit>(page, QStringLiteral("reserve-contact-phone"))->text(), QStringLiteral("13800000001"));
    auto *offer = visibleNamed<QLineEdit>(page, QStringLiteral("demand-offered-price"));
    const qint64 oldTotal = page->state()->state().priorBooking->totalMinor;
    // The remainder is padded to two digits: 25005 gives "250.05", where an unpadded one would
    // read "250.5".
    EXPECT_EQ(offer->text(), QStringLiteral("%1.%2").arg(oldTotal / 100).arg(oldTotal % 100, 2, 10, QLatin1Char('0')));
    offer->setText(QStringLiteral("420"));
    page->findChild<QCheckBox *>(QStringLiteral("reserve-agreement"))->click();
    waitFor([&] {
        const CompanionReserveView &view = page->state()->state();
        // A price typed without decimals counts as whole yuan, so 420 gives 42000. Waiting for
        // that amount keeps a quote for the old price from being accepted.
        return view.quote && view.quote->payableMinor == 42000 && page->actionButton()->isEnabled();
    });
    EXPECT_EQ(page->actionButton()->text(), QStringLiteral("确认新费用并重新预约"));
    screenshot(QStringLiteral("companion-buyer-offer-requote"), { .sizes = { QSize(440, 844) } });

    CompanionBookingDetailPage *detail = publish(page, QStringLiteral("cb-6211"));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->state()->state().booking.value().pricingMode, QStringLiteral("buyer_offer_v1"));
    EXPECT_EQ(detail->state()->state().booking.value().payableMinor, 42000);
    // The old booking is read from the platform itself, as the app now shows the new one. The
    // fallback values turn a missing record or status into a failed comparison with "CLOSED".
    const Json closed = platformRequest("GET", QStringLiteral("/api/v2/companion/bookings/cb-6211"), nullptr, signedInToken(kFirstPhone))
                            .value("data", Json::object());
    EXPECT_EQ(closed.value("status", std::string()), "CLOSED");
}

} // namespace
} // namespace e2e
