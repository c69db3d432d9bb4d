// A reservation in the real app against the local platform: 林小雨 opens a product's reservation page by its path,
// picks the day and the minute in the pickers, fills the contacts, gets the platform's quote, picks a coupon in the
// coupon sheet (the unusable ones say why, a coupon's rules with markup painted as text), sends the booking and lands
// on its path; the platform then holds the booking as she sent it.
#include "e2e/platform/companion_journey.h"

#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/companion/companion_coupon_picker_sheet.h"
#include "components/companion/companion_coupon_row_delegate.h"
#include "components/mine/mine_setting_row.h"
#include "pages/companion/companion_reserve_page.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/companion/companion_coupon_picker_state.h"
#include "viewmodels/companion/companion_reserve_state.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

namespace e2e {
namespace {

class CompanionReserveJourneyTest : public CompanionJourneyTest {};

TEST_F(CompanionReserveJourneyTest, ABuyerReservesAProductWithACouponAndLandsOnTheBooking)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    auto *page = openPage<CompanionReservePage>(QStringLiteral("/companion/products/cp-101/reserve"));
    ASSERT_TRUE(page);
    waitFor([&] { return visibleNamed<QWidget>(page, QStringLiteral("reserve-date")) != nullptr; });
    EXPECT_TRUE(showsText(page, QStringLiteral("请选择出行日期与时间，费用将自动核算。")));
    EXPECT_EQ(page->actionButton()->text(), QStringLiteral("等待费用核算"));

    // The day three Beijing days ahead, 10 o'clock, 10:00.
    tap(visibleNamed<QWidget>(page, QStringLiteral("reserve-date")));
    NuvoDatePickerDialog *dialog = nullptr;
    waitFor([&] {
        dialog = visibleNamed<NuvoDatePickerDialog>(window.get(), QStringLiteral("nuvo-date-picker"));
        return dialog != nullptr;
    });
    // The picker spans the product's booking window: from a day's notice on (its advance, and the minute begun) to
    // the last day on which the service still ends before the platform's admission limit.
    const Json product = platformRequest("GET", QStringLiteral("/api/v2/companion/products/cp-101"), nullptr,
        signedInToken(kFirstPhone)).value("data", Json::object());
    const std::optional<Instant> admission = Instant::parseIso(JsonRead::lenientString(product, "admission_verified_until"));
    ASSERT_TRUE(admission) << product.dump();
    const qint64 minute = 60'000'000;
    const qint64 advance = product.value("advance_minutes", 0);
    const qint64 duration = product.value("duration_minutes", 0);
    const qint64 earliest = (Instant::fromDateTime(QDateTime::currentDateTimeUtc()).micros() / minute + advance + 1) * minute;
    EXPECT_EQ(dialog->calendar()->minimumDate(), Instant::fromMicros(earliest).toBeijing().date());
    EXPECT_EQ(dialog->calendar()->maximumDate(), Instant::fromMicros(admission->micros() - duration * minute).toBeijing().date());
    const QDate day = Instant::fromDateTime(QDateTime::currentDateTimeUtc()).toBeijing().date().addDays(3);
    dialog->calendar()->setSelectedDate(day);
    waitFor([&] { return button(dialog, QStringLiteral("确定")) != nullptr; });
    screenshot(QStringLiteral("companion-reserve-date"));
    tap(button(dialog, QStringLiteral("确定")));
    QPointer<NuvoChoiceSheet> sheet;
    choose(QStringLiteral("10时"), sheet);
    choose(QStringLiteral("10:00"), sheet);
    waitFor([&] { return page->state()->state().startAt.has_value(); });
    waitFor([&] {
        auto *date = visibleNamed<MineSettingRow>(page, QStringLiteral("reserve-date"));
        auto *time = visibleNamed<MineSettingRow>(page, QStringLiteral("reserve-time"));
        return date && time && date->options().subtitle == QStringLiteral("%1月%2日").arg(day.month()).arg(day.day())
            && time->options().subtitle == QStringLiteral("10:00");
    });

    visibleNamed<QLineEdit>(page, QStringLiteral("reserve-contact-name"))->setText(QStringLiteral("林小雨"));
    visibleNamed<QLineEdit>(page, QStringLiteral("reserve-contact-phone"))->setText(QStringLiteral("13800000001"));
    page->findChild<QCheckBox *>(QStringLiteral("reserve-agreement"))->click();
    waitFor([&] { return page->state()->state().quote.has_value(); });
    EXPECT_EQ(page->actionButton()->text(), QStringLiteral("确认费用并发布预约"));
    waitFor([&] { return showsText(page, QStringLiteral("¥688.00")); });
    screenshot(QStringLiteral("companion-reserve-quote"), reserveCostsShown(page));

    // The coupon sheet: the buyer's coupons, the unusable ones with their reason and without their button.
    waitFor([&] { return visibleNamed<QWidget>(page, QStringLiteral("reserve-coupon-picker")) != nullptr; });
    tap(visibleNamed<QWidget>(page, QStringLiteral("reserve-coupon-picker")));
    CompanionCouponPickerSheet *coupons = nullptr;
    waitFor([&] {
        coupons = visibleNamed<CompanionCouponPickerSheet>(window.get(), QStringLiteral("companion-coupon-picker"));
        return coupons && coupons->state()->state().page.hasValue() && !coupons->state()->state().page.isLoading()
            && coupons->list()->store().indexOfKey(QStringLiteral("cc-9001")) >= 0 && coupons->list()->isVisible();
    });
    // The painted row of a coupon, as its delegate shows it now.
    const auto rowOf = [&](const QString &id) {
        const qsizetype row = coupons->list()->store().indexOfKey(id);
        EXPECT_GE(row, 0) << id.toStdString();
        return coupons->rowContent(*pagedItem<CompanionSelectableCoupon>(coupons->list()->store(), row));
    };
    const QString markup = QStringLiteral("<i>仅限</i>周末使用 <a href=\"https://example.com\">查看详情</a>");
    const QList<CompanionSelectableCoupon> shown = coupons->state()->state().page.value().items;
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const CompanionSelectableCoupon &coupon) {
        return coupons->rowContent(coupon).rules == markup;
    }));
    EXPECT_TRUE(rowOf(QStringLiteral("cc-9003")).reason.has_value());
    EXPECT_FALSE(rowOf(QStringLiteral("cc-9004")).usable());
    EXPECT_EQ(rowOf(QStringLiteral("cc-9004")).button, QStringLiteral("不可使用"));
    EXPECT_EQ(rowOf(QStringLiteral("cc-9001")).button, QStringLiteral("使用此券"));
    screenshot(QStringLiteral("companion-coupon-picker"));
    {
        NuvoListView *view = coupons->list()->listView();
        const QModelIndex index = view->model()->index(int(coupons->list()->store().indexOfKey(QStringLiteral("cc-9001"))), 0);
        view->scrollTo(index, QAbstractItemView::PositionAtTop);
        testsupport::runUntilSettled();
        const QRect use = CompanionCouponRowDelegate::layoutFor(view->visualRect(index), rowOf(QStringLiteral("cc-9001"))).button;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, use.center());
    }

    waitFor([&] {
        const CompanionReserveView &view = page->state()->state();
        return view.coupon && view.quote && view.quote->payableMinor == 65800;
    });
    waitFor([&] { return showsText(page, QStringLiteral("-¥30.00")); });
    screenshot(QStringLiteral("companion-reserve-coupon"), reserveCostsShown(page));

    const QPointer<QWidget> before = router()->currentPage();
    tap(page->actionButton());
    waitFor([&] { return router()->currentPage() != before && router()->currentLocation().startsWith(QStringLiteral("/companion/bookings/cb-65")); });
    const QString id = router()->currentLocation().mid(QStringLiteral("/companion/bookings/").size());
    const Json booking = platformRequest("GET", QStringLiteral("/api/v2/companion/bookings/") + id, nullptr,
        signedInToken(kFirstPhone)).value("data", Json::object());
    EXPECT_EQ(booking.value("status", std::string()), "MATCHING");
    EXPECT_EQ(booking.value("payable_minor", 0), 65800);
    EXPECT_EQ(booking.value("contact_phone", std::string()), "13800000001");
    EXPECT_EQ(booking.value("coupon_id", std::string()), "cc-9001");
}

// A booking whose quote lapsed is quoted again on the same page: its notes (markup in the sample) read as text and
// cannot be edited, the new fee replaces it, and the old booking closes on the platform.
TEST_F(CompanionReserveJourneyTest, ABuyerRequotesABookingWhoseQuoteLapsed)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    auto *page = openPage<CompanionReservePage>(QStringLiteral("/companion/products/cp-101/reserve?requote_booking_id=cb-6501"));
    ASSERT_TRUE(page);
    waitFor([&] { return page->state()->state().priorBooking.has_value() && visibleNamed<QPlainTextEdit>(page, QStringLiteral("reserve-notes")); });
    auto *notes = visibleNamed<QPlainTextEdit>(page, QStringLiteral("reserve-notes"));
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("<b>想先去飞跃地平线</b>，中午需要休息一小时。"));
    EXPECT_TRUE(notes->isReadOnly());
    EXPECT_TRUE(visibleNamed<QPushButton>(page, QStringLiteral("reserve-other-service")));
    page->findChild<QCheckBox *>(QStringLiteral("reserve-agreement"))->click();
    waitFor([&] { return page->state()->state().quote.has_value() && page->actionButton()->isEnabled(); });
    EXPECT_EQ(page->actionButton()->text(), QStringLiteral("确认新费用并重新预约"));
    screenshot(QStringLiteral("companion-reserve-requote"), { .sizes = { QSize(440, 844) } });

    const QPointer<QWidget> before = router()->currentPage();
    tap(page->actionButton());
    waitFor([&] { return router()->currentPage() != before && router()->currentLocation().startsWith(QStringLiteral("/companion/bookings/cb-65")); });
    EXPECT_NE(router()->currentLocation(), QStringLiteral("/companion/bookings/cb-6501"));
    const Json old = platformRequest("GET", QStringLiteral("/api/v2/companion/bookings/cb-6501"), nullptr, signedInToken(kFirstPhone))
                         .value("data", Json::object());
    EXPECT_EQ(old.value("status", std::string()), "CLOSED");
}

} // namespace
} // namespace e2e
