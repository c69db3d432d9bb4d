// What the user is doing stays in sight and in hand in the real app against the local platform. 林小雨 goes from a
// coupon to a reservation and sends it with a phone number of five digits: the page brings the phone field into view
// with its message and gives it the focus; corrected, the message goes and the booking, sent with a coupon, locks
// it, which the mine tab's coupon tile shows at once, and the mine tab's recent order is the new booking. On a direct demand in service she types a cancellation reason
// while the booking page polls three times: the text, the focus and the next keys stay in the field.
#include "e2e/platform/companion_journey.h"

#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/companion/companion_cancellation_section.h"
#include "components/companion/companion_coupon_picker_sheet.h"
#include "components/companion/companion_coupon_row_delegate.h"
#include "pages/companion/companion_mine_entry.h"
#include "pages/companion/companion_reserve_page.h"
#include "pages/mine/mine_page.h"
#include "stores/companion/companion_providers.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/fake_clock.h"
#include "support/input_method_typing.h"
#include "viewmodels/companion/companion_cancellation_state.h"
#include "viewmodels/companion/companion_coupon_picker_state.h"
#include "viewmodels/companion/companion_mine_entry_state.h"
#include "viewmodels/companion/companion_reserve_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace e2e {
namespace {

using namespace std::chrono_literals;

class CompanionFormFocusJourneyTest : public CompanionJourneyTest {
protected:
    void SetUp() override
    {
        appOverrides.push_back(companionBookingClockProvider.overrideWithValue(&clock));
        CompanionJourneyTest::SetUp();
    }

    // Whether the widget lies wholly inside the viewport of the scroll area around it.
    static bool inView(QScrollArea *area, QWidget *widget)
    {
        const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        return area->viewport()->rect().contains(shown);
    }

    // A failure names the line it waited at and where the app stood.
    void waitFor(const std::function<bool()> &condition, int line = __builtin_LINE()) const
    {
        try {
            CompanionJourneyTest::waitFor(condition);
        } catch (...) {
            ADD_FAILURE() << "line " << line << " at " << router()->currentLocation().toStdString() ;
            throw;
        }
    }

    // Taps the current page's shown button of that name until the condition holds (a push within 500 ms of the
    // last one is dropped).
    void tapUntil(const QString &name, const std::function<bool()> &condition, int line = __builtin_LINE())
    {
        waitFor([&] {
            if (condition())
                return true;
            QPushButton *found = named(router()->currentPage(), name);
            if (found && found->isEnabled())
                tap(found);
            return condition();
        }, line);
    }

    [[nodiscard]] MinePage *minePage() const { return dynamic_cast<MinePage *>(router()->currentPage()); }

    // The mine tab's coupon tile as its entry holds it now.
    QString couponTile()
    {
        auto *entry = window->findChild<CompanionMineEntry *>();
        if (!entry || entry->entryState()->state().tiles.size() < 3)
            return {};
        return entry->entryState()->state().tiles.at(2).subtitle;
    }

    // Where the mine tab's recent order leads, as its entry holds it now.
    QString recentOrder()
    {
        auto *entry = window->findChild<CompanionMineEntry *>();
        return entry ? entry->entryState()->state().recentLocation : QString();
    }

    void openMine()
    {
        openPrimaryTab(QStringLiteral("我的"));
        waitFor([&] { return minePage() && minePage()->isVisible(); });
    }

    testsupport::FakeClock clock { Clock::system().now() };
};

TEST_F(CompanionFormFocusJourneyTest, AReservationShowsItsErrorInViewAndTheCouponTileFollows)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    openMine();
    waitFor([&] { return couponTile().endsWith(QStringLiteral("张可用")); });
    const QString before = couponTile();
    const int available = before.chopped(3).toInt();
    ASSERT_GT(available, 0) << before.toStdString();
    waitFor([&] { return !recentOrder().isEmpty(); });
    const QString previous = recentOrder();

    // 券包 → 去使用 → 去预约.
    router()->go(QStringLiteral("/companion/benefits?tab=coupons"));
    tapUntil(QStringLiteral("companion-coupon-use"), [&] { return router()->currentLocation() == QStringLiteral("/companion"); });
    tapUntil(QStringLiteral("catalog-book-cp-101"),
        [&] { return dynamic_cast<CompanionReservePage *>(router()->currentPage()) != nullptr; });
    auto *page = dynamic_cast<CompanionReservePage *>(router()->currentPage());
    // The list runs latest start first: a start after every sample booking of hers makes this one the recent order.
    pickReserveStart(page, Instant::fromDateTime(QDateTime::currentDateTimeUtc()).toBeijing().date().addDays(30));
    auto *name = visibleNamed<QLineEdit>(page, QStringLiteral("reserve-contact-name"));
    auto *phone = visibleNamed<QLineEdit>(page, QStringLiteral("reserve-contact-phone"));
    name->setFocus();
    testsupport::commitWithInputMethod(name, QStringLiteral("林"));
    phone->setFocus();
    QTest::keyClicks(phone, QStringLiteral("12345"));
    page->findChild<QCheckBox *>(QStringLiteral("reserve-agreement"))->click();
    waitFor([&] { return page->state()->state().quote.has_value() && page->actionButton()->isEnabled(); });
    ASSERT_EQ(page->actionButton()->text(), QStringLiteral("确认费用并发布预约"));
    auto *form = page->findChild<QScrollArea *>(QStringLiteral("companion-reserve-form"));
    form->ensureWidgetVisible(page->findChild<QWidget *>(QStringLiteral("reserve-agreement")));
    screenshot(QStringLiteral("companion-reserve-before-submit"));

    // The refused submit: the phone field and its message in view, the focus in the field, nothing sent.
    tap(page->actionButton());
    auto *message = page->findChild<QWidget *>(QStringLiteral("reserve-contact-phone-error"));
    waitFor([&] { return message->isVisible() && window->focusWidget() == phone; });
    testsupport::runUntilSettled();
    EXPECT_TRUE(inView(form, phone));
    EXPECT_TRUE(inView(form, message));
    EXPECT_EQ(window->focusWidget(), phone);
    EXPECT_TRUE(showsText(page, QStringLiteral("请填写有效手机号")));
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("reserve-contact-name-error"))->isVisible());
    EXPECT_EQ(router()->currentPage(), page);
    screenshot(QStringLiteral("companion-reserve-phone-error"));

    // The keys typed next land in the field; the message goes once the number is one.
    QTest::keyClick(phone, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(phone, QStringLiteral("13800000001"));
    waitFor([&] { return !message->isVisible(); });
    EXPECT_EQ(phone->text(), QStringLiteral("13800000001"));

    // A coupon, then the booking: the coupon tile counts one fewer at once.
    waitFor([&] { return visibleNamed<QWidget>(page, QStringLiteral("reserve-coupon-picker")) != nullptr; });
    tap(visibleNamed<QWidget>(page, QStringLiteral("reserve-coupon-picker")));
    CompanionCouponPickerSheet *coupons = nullptr;
    waitFor([&] {
        coupons = visibleNamed<CompanionCouponPickerSheet>(window.get(), QStringLiteral("companion-coupon-picker"));
        return coupons && coupons->state()->state().page.hasValue() && !coupons->state()->state().page.isLoading()
            && coupons->list()->store().indexOfKey(QStringLiteral("cc-9001")) >= 0 && coupons->list()->isVisible();
    });
    {
        NuvoListView *view = coupons->list()->listView();
        const qsizetype row = coupons->list()->store().indexOfKey(QStringLiteral("cc-9001"));
        const QModelIndex index = view->model()->index(int(row), 0);
        view->scrollTo(index, QAbstractItemView::PositionAtTop);
        testsupport::runUntilSettled();
        const QRect use = CompanionCouponRowDelegate::layoutFor(view->visualRect(index),
            coupons->rowContent(*pagedItem<CompanionSelectableCoupon>(coupons->list()->store(), row))).button;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, use.center());
    }
    waitFor([&] {
        const CompanionReserveView &view = page->state()->state();
        return view.coupon && view.quote && view.quote->payableMinor == 65800 && page->actionButton()->isEnabled();
    });
    const QPointer<QWidget> reserving = router()->currentPage();
    tap(page->actionButton());
    waitFor([&] { return router()->currentPage() != reserving && router()->currentLocation().startsWith(QStringLiteral("/companion/bookings/")); });
    const QString booked = router()->currentLocation();
    ASSERT_NE(booked, previous);
    // Back on the mine tab, without a refresh of its own: one coupon fewer, and the new booking as the recent order.
    router()->go(QStringLiteral("/mine"));
    waitFor([&] { return minePage() && minePage()->isVisible(); });
    waitFor([&] { return couponTile() == QStringLiteral("%1张可用").arg(available - 1); });
    waitFor([&] { return recentOrder() == booked; });
    screenshot(QStringLiteral("companion-mine-coupon-tile-after-reservation"), { .arrange = [this] {
        QWidget *grid = window->findChild<QWidget *>(QStringLiteral("companion-benefits-grid"));
        for (QWidget *at = grid ? grid->parentWidget() : nullptr; at; at = at->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(at))
                scroll->ensureWidgetVisible(grid);
        }
    } });
}

TEST_F(CompanionFormFocusJourneyTest, ATypedCancellationReasonOutlastsThreePolls)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    CompanionBookingDetailPage *page = openBooking(QStringLiteral("cb-6302"));
    ASSERT_TRUE(page);
    CompanionCancellationSection *block = nullptr;
    waitFor([&] {
        block = page->findChild<CompanionCancellationSection *>();
        return block && block->reasonField()->isVisible();
    });
    auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("companion-booking-scroll"));
    ASSERT_TRUE(scroll);
    scroll->ensureWidgetVisible(block->reasonField());
    QPlainTextEdit *reason = block->reasonField();
    reason->setFocus();
    testsupport::commitWithInputMethod(reason, QStringLiteral("孩子发烧"));
    waitFor([&] { return reason->toPlainText() == QStringLiteral("孩子发烧"); });
    const int scrolled = scroll->verticalScrollBar()->value();

    // Each poll reloads the booking and its requests; the count is of reloads that ended.
    int polls = 0;
    bool reloading = false;
    QObject watch;
    page->state()->subscribe(&watch, [&](const CompanionBookingDetailView &view) {
        if (view.booking.isLoading())
            reloading = true;
        else if (reloading) {
            reloading = false;
            ++polls;
        }
    });
    for (int poll = 1; poll <= 3; ++poll) {
        SCOPED_TRACE(poll);
        clock.advance(CompanionBookingDetailState::kPollInterval);
        waitFor([&] { return polls == poll && !block->state()->state().requests.isLoading(); });
        testsupport::runUntilSettled();
        EXPECT_EQ(page->findChild<CompanionCancellationSection *>(), block);
        EXPECT_EQ(page->findChild<QScrollArea *>(QStringLiteral("companion-booking-scroll")), scroll);
        EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
        EXPECT_TRUE(reason->isVisible());
        EXPECT_TRUE(reason->isEnabled());
        EXPECT_EQ(window->focusWidget(), reason);
        EXPECT_EQ(reason->toPlainText(), QStringLiteral("孩子发烧"));
    }
    testsupport::commitWithInputMethod(window->focusWidget(), QStringLiteral("，想提前回酒店"));
    EXPECT_EQ(reason->toPlainText(), QStringLiteral("孩子发烧，想提前回酒店"));
    screenshot(QStringLiteral("companion-booking-reason-after-polls"), { .arrange = [scroll, reason] { scroll->ensureWidgetVisible(reason); } });
}

} // namespace
} // namespace e2e
