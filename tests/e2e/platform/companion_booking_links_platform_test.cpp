// Where a booking leads in the real app against the local platform. 林小雨 (13800000001) opens cb-6401: the open
// payment attempt of a change is checked once as the page shows and its notice shows; the payment, refund and dispute
// rows open their records and "服务沟通" the booking's messages. cb-6701's "人员替换确认" opens its replacement offers.
// Her bookings list's card shows the platform's cover and staff avatar, and opens the booking and its messages, and
// back. A buyer offer whose quote lapsed
// (cb-6211) is quoted again on the reservation page in its offer mode.
#include "e2e/platform/companion_journey.h"

#include "api/companion/companion_booking.h"
#include "api/companion/companion_input_rules.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_booking_card_content.h"
#include "components/companion/companion_booking_card_delegate.h"
#include "components/companion/companion_cover.h"
#include "components/companion/companion_dialogs.h"
#include "components/companion/companion_order_record_views.h"
#include "constants/routes/app_routes.h"
#include "pages/companion/companion_booking_detail_page.h"
#include "pages/companion/companion_bookings_list_page.h"
#include "pages/companion/companion_messages_page.h"
#include "pages/companion/companion_order_record_page.h"
#include "pages/companion/companion_replacement_page.h"
#include "pages/companion/companion_reserve_page.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/companion/companion_booking_detail_state.h"
#include "viewmodels/companion/companion_bookings_list_state.h"
#include "viewmodels/companion/companion_order_record_state.h"
#include "viewmodels/companion/companion_replacement_state.h"
#include "viewmodels/companion/companion_reserve_state.h"

#include <QCheckBox>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QLineEdit>
#include <QRegularExpression>

namespace e2e {
namespace {

const QString kLinksBooking = QStringLiteral("cb-6401");

class CompanionBookingLinksJourneyTest : public CompanionJourneyTest {
protected:
    void SetUp() override
    {
        platform.setRequestLog(true);
        CompanionJourneyTest::SetUp();
    }

    // The journey's wait, naming the line of the condition that was never reached.
    void waitFor(const std::function<bool()> &condition, int line = __builtin_LINE()) const
    {
        try {
            PlatformJourneyTest::waitFor(condition);
        } catch (...) {
            ADD_FAILURE() << "condition of line " << line << " not reached";
            throw;
        }
    }

    // How many GETs of the path (below the API's version) the server logged.
    [[nodiscard]] int loggedGets(const QString &path)
    {
        const QRegularExpression line(QStringLiteral("^GET /api/v\\d+%1 ").arg(QRegularExpression::escape(path)));
        int count = 0;
        for (const QByteArray &printed : platform.output().split('\n'))
            count += line.match(QString::fromUtf8(printed)).hasMatch() ? 1 : 0;
        return count;
    }

    CompanionBookingDetailPage *openBooking(const QString &id)
    {
        auto *page = openPage<CompanionBookingDetailPage>(AppRoutes::companionBookingPath(id));
        if (page)
            waitForContent(page);
        return page;
    }
    void waitForContent(CompanionBookingDetailPage *page)
    {
        waitFor([&] { return page->state()->state().settled() && page->body()->shown() == CompanionAsyncView::Shown::content; });
    }

    // The visible widgets of that name on the page, in the order the page made them.
    template<typename W = QWidget> static QList<W *> visibleAll(QWidget *page, const QString &name)
    {
        QList<W *> shown;
        for (W *widget : page->findChildren<W *>(name))
            if (widget->isVisible())
                shown.append(widget);
        return shown;
    }

    // Taps what the booking page shows and waits for the page it pushes at the location.
    template<typename P> P *follow(QWidget *link, const QString &location)
    {
        const QPointer<QWidget> before = router()->currentPage();
        tap(link);
        waitFor([&] {
            return router()->currentPage() != before && router()->currentLocation() == location
                && dynamic_cast<P *>(router()->currentPage());
        });
        return dynamic_cast<P *>(router()->currentPage());
    }
    void backTo(QWidget *page)
    {
        router()->pop();
        waitFor([&] { return router()->currentPage() == page; });
    }

    static QString heroLabel(QWidget *page)
    {
        for (CompanionRecordHero *hero : page->findChildren<CompanionRecordHero *>())
            if (hero->isVisible())
                return hero->label();
        return {};
    }
    CompanionOrderRecordPage *settledRecord(CompanionOrderRecordPage *record)
    {
        if (record)
            waitFor([&] { return !record->state()->state().record.isLoading() && !heroLabel(record).isEmpty(); });
        return record;
    }

    // Taps the painted element of the booking's card in the list (the list pages on until the booking is in it)
    // until the router leaves the list: the list opens one location per 500 ms.
    // The booking as the tab's list holds it, once the list paged on to it.
    const CompanionBooking *listed(CompanionBookingsPage *page, const QString &group, const QString &id)
    {
        NuvoPagedListBase *list = nullptr;
        waitFor([&] {
            list = page->list(group);
            if (!list || list->store().indexOfKey(id) >= 0)
                return list != nullptr;
            list->listView()->scrollToBottom();
            return false;
        });
        return pagedItem<CompanionBooking>(list->store(), list->store().indexOfKey(id));
    }
    // Whether the booking's card in the list draws pictures over both its cover and its staff avatar: what the list
    // shows there differs from the same card painted without pictures (the landscape and the person icon).
    bool cardShowsPictures(CompanionBookingsPage *page, const QString &group, const QString &id)
    {
        NuvoPagedListBase *list = page->list(group);
        const int row = list ? int(list->store().indexOfKey(id)) : -1;
        if (row < 0)
            return false;
        NuvoListView *view = list->listView();
        const QModelIndex index = view->model()->index(row, 0);
        view->scrollTo(index, QAbstractItemView::PositionAtTop);
        const QRect rect = view->visualRect(index);
        const CompanionBooking *booking = pagedItem<CompanionBooking>(list->store(), row);
        const CompanionBookingCardDelegate bare([booking](const QModelIndex &) { return booking; }, true);
        const CompanionBookingCardDelegate::Layout layout = bare.layoutFor(rect, CompanionBookingCardContent::of(*booking));
        const QImage shown = view->viewport()->grab().toImage().scaled(view->viewport()->size());
        QImage painted(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::white);
        {
            QPainter painter(&painted);
            QStyleOptionViewItem option;
            option.rect = rect;
            bare.paint(&painter, option, index);
        }
        const auto differs = [&](const QRect &area) {
            qint64 total = 0;
            qint64 pixels = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor a = shown.pixelColor(x, y);
                    const QColor b = painted.pixelColor(x, y);
                    total += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
                    ++pixels;
                }
            }
            return pixels > 0 && total / pixels > 12;
        };
        return differs(layout.cover) && differs(layout.avatar.adjusted(8, 8, -8, -8));
    }

    void tapCard(CompanionBookingsPage *page, const QString &group, const QString &id, bool messages)
    {
        ASSERT_TRUE(listed(page, group, id));
        NuvoPagedListBase *list = page->list(group);
        CompanionBookingCardDelegate *cards = page->cards(group);
        ASSERT_TRUE(list && cards);
        const QPointer<QWidget> before = router()->currentPage();
        waitFor([&] {
            if (router()->currentPage() != before)
                return true;
            NuvoListView *view = list->listView();
            const QModelIndex index = view->model()->index(int(list->store().indexOfKey(id)), 0);
            view->scrollTo(index, QAbstractItemView::PositionAtTop);
            const auto *booking = pagedItem<CompanionBooking>(list->store(), list->store().indexOfKey(id));
            const CompanionBookingCardDelegate::Layout layout
                = cards->layoutFor(view->visualRect(index), CompanionBookingCardContent::of(*booking));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, (messages ? layout.messages : layout.action).center());
            return router()->currentPage() != before;
        });
    }
};

TEST_F(CompanionBookingLinksJourneyTest, TheBookingPageOpensItsRecordsAndMessagesAndChecksTheOpenPaymentOnce)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);

    // The open attempt of a change (pa-6402, "PENDING") is checked as the page shows: its notice shows, the page
    // reads the booking again and the attempt reads as paid. Checked once, however often the page reads the booking.
    CompanionBookingDetailPage *page = openBooking(kLinksBooking);
    ASSERT_TRUE(page);
    waitFor([&] {
        NuvoToastMessage *toast = NuvoToast::current();
        return toast && toast->isVisible() && toast->message() == QStringLiteral("支付已确认");
    });
    EXPECT_TRUE(page->state()->queried(QStringLiteral("pa-6402")));
    const auto attempts = [&] { return page->state()->state().booking.value().paymentAttempts; };
    waitFor([&] {
        for (const CompanionPayment &attempt : attempts())
            if (attempt.id == QStringLiteral("pa-6402"))
                return attempt.status == QStringLiteral("SUCCEEDED");
        return false;
    });
    waitForContent(page);
    EXPECT_EQ(loggedGets(QStringLiteral("/companion/payment-attempts/pa-6402")), 1);
    // The notice goes after its time; the pictures below are taken without it.
    waitFor([&] {
        NuvoToastMessage *toast = NuvoToast::current();
        return !toast || !toast->isVisible();
    });

    // Each payment row opens its record under this booking; the checked one reads as confirmed.
    const QList<CompanionPayment> shown = attempts();
    const QList<QPushButton *> payments = visibleAll<QPushButton>(page, QStringLiteral("booking-payment-open"));
    ASSERT_EQ(payments.size(), shown.size());
    int changed = -1;
    for (int i = 0; i < shown.size(); ++i)
        changed = shown.at(i).id == QStringLiteral("pa-6402") ? i : changed;
    ASSERT_GE(changed, 0);
    auto *payment = settledRecord(follow<CompanionOrderRecordPage>(
        payments.at(changed), AppRoutes::companionPaymentDetailPath(kLinksBooking, QStringLiteral("pa-6402"))));
    ASSERT_TRUE(payment);
    EXPECT_EQ(heroLabel(payment), QStringLiteral("支付已确认"));
    EXPECT_TRUE(showsText(payment, QStringLiteral("行程变更差额")));
    screenshot(QStringLiteral("companion-booking-links-payment"));
    backTo(page);

    // The refund rows and the disputes, each to its record.
    const QList<CompanionRefund> refunds = page->state()->state().booking.value().refunds;
    const QList<QWidget *> refundRows = visibleAll(page, QStringLiteral("booking-refund"));
    ASSERT_EQ(refundRows.size(), refunds.size());
    ASSERT_FALSE(refunds.isEmpty());
    auto *refund = settledRecord(follow<CompanionOrderRecordPage>(
        refundRows.first(), AppRoutes::companionRefundDetailPath(kLinksBooking, refunds.first().id)));
    ASSERT_TRUE(refund);
    EXPECT_EQ(refund->state()->state().key.recordId, refunds.first().id);
    backTo(page);

    const QList<CompanionDispute> disputes = page->state()->state().booking.value().disputes;
    const QList<QPushButton *> disputeButtons = visibleAll<QPushButton>(page, QStringLiteral("booking-dispute-open"));
    ASSERT_EQ(disputeButtons.size(), disputes.size());
    ASSERT_FALSE(disputes.isEmpty());
    auto *dispute = settledRecord(follow<CompanionOrderRecordPage>(
        disputeButtons.last(), AppRoutes::companionDisputeDetailPath(kLinksBooking, disputes.last().id)));
    ASSERT_TRUE(dispute);
    EXPECT_EQ(dispute->state()->state().key.recordId, disputes.last().id);
    backTo(page);

    // "服务沟通" of the meeting panel opens the booking's thread.
    auto *messages = follow<CompanionMessagesPage>(named(page, QStringLiteral("booking-messages")),
        AppRoutes::companionMessagesPath(kLinksBooking));
    ASSERT_TRUE(messages);
    waitFor([&] { return messages->thread()->shown() == CompanionAsyncView::Shown::content; });
    screenshot(QStringLiteral("companion-booking-links-messages"));
    backTo(page);
    EXPECT_EQ(loggedGets(QStringLiteral("/companion/payment-attempts/pa-6402")), 1);

    // A service under way with a replacement ready: "人员替换确认" opens the booking's offers.
    CompanionBookingDetailPage *replaced = openBooking(QStringLiteral("cb-6701"));
    ASSERT_TRUE(replaced);
    auto *offers = follow<CompanionReplacementsPage>(named(replaced, QStringLiteral("booking-replacements")),
        AppRoutes::companionReplacementsPath(QStringLiteral("cb-6701")));
    ASSERT_TRUE(offers);
    waitFor([&] { return offers->list()->store().indexOfKey(QStringLiteral("rp-6701")) >= 0; });
}

TEST_F(CompanionBookingLinksJourneyTest, TheBookingsListCardOpensTheBookingAndItsMessages)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    const QString group = QStringLiteral("upcoming");
    auto *list = openPage<CompanionBookingsPage>(QStringLiteral("/companion/bookings?status_group=upcoming"));
    ASSERT_TRUE(list);

    // What the card of a booked and paid booking of hers shows: its staff member, what she paid, its thread.
    const CompanionBooking *shown = listed(list, group, kLinksBooking);
    ASSERT_TRUE(shown);
    const CompanionBookingCardContent card = CompanionBookingCardContent::of(*shown);
    EXPECT_EQ(card.staffName, QStringLiteral("旅行者苏苏"));
    EXPECT_TRUE(card.amountLine.startsWith(QStringLiteral("累计实付 ¥"))) << card.amountLine.toStdString();
    EXPECT_EQ(card.actionText, QStringLiteral("查看详情"));
    EXPECT_TRUE(card.messages);
    // The platform's pictures, through the app's image loader: the cover and the staff member's avatar.
    EXPECT_TRUE(CompanionCover::isLoadableCover(card.coverUrl)) << card.coverUrl.toStdString();
    EXPECT_FALSE(card.staffAvatarUrl.isEmpty());
    waitFor([&] { return cardShowsPictures(list, group, kLinksBooking); });
    screenshot(QStringLiteral("companion-bookings-list-cards"));

    // The card's "查看详情" opens the booking; back is the list on the same tab.
    tapCard(list, group, kLinksBooking, false);
    ASSERT_EQ(router()->currentLocation(), AppRoutes::companionBookingPath(kLinksBooking));
    auto *booking = dynamic_cast<CompanionBookingDetailPage *>(router()->currentPage());
    ASSERT_TRUE(booking);
    waitForContent(booking);
    backTo(list);
    EXPECT_EQ(list->state()->state().selected, group);

    // Its "服务沟通" opens the thread.
    tapCard(list, group, kLinksBooking, true);
    EXPECT_EQ(router()->currentLocation(), AppRoutes::companionMessagesPath(kLinksBooking));
    ASSERT_TRUE(dynamic_cast<CompanionMessagesPage *>(router()->currentPage()));
    backTo(list);
}

// A buyer offer not made from a free-form demand is quoted again on the reservation page in its offer mode:
// the booking's "重新核算费用并预约" pushes "/companion/demands/new" with the legacy flag.
TEST_F(CompanionBookingLinksJourneyTest, ABuyerOfferIsQuotedAgainOnTheReservationPage)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    CompanionBookingDetailPage *page = openBooking(QStringLiteral("cb-6211"));
    ASSERT_TRUE(page);
    auto *reserve = follow<CompanionReservePage>(named(page, QStringLiteral("companion-action-requote")),
        QStringLiteral("/companion/demands/new?requote_booking_id=cb-6211&legacy_rule=true"));
    ASSERT_TRUE(reserve);
    CompanionReserveState *state = reserve->state();
    EXPECT_EQ(state->state().mode, CompanionReserveMode::offerRequote);
    EXPECT_EQ(state->state().title(), QStringLiteral("重新发布需求"));
    QLineEdit *offer = nullptr;
    waitFor([&] {
        offer = visibleAll<QLineEdit>(reserve, QStringLiteral("demand-offered-price")).value(0);
        return offer && state->state().priorBooking && state->state().product();
    });

    // A start in the pricing rule's window, then the offer as typed: three decimals price nothing, 260.5 is
    // quoted at ¥260.50.
    if (!state->state().startAt) {
        const std::optional<CompanionBookingWindow> window = state->state().window;
        ASSERT_TRUE(window);
        state->setStartAt(companionInstantOfBeijing(CompanionBookingWindow::day(window->start).addDays(2), QTime(10, 0)));
    }
    auto *agreement = reserve->findChild<QCheckBox *>(QStringLiteral("reserve-agreement"));
    ASSERT_TRUE(agreement);
    if (!agreement->isChecked())
        agreement->click();
    // The booking's contact phone comes masked ("138****0001"): the buyer types hers again.
    QLineEdit *phone = visibleAll<QLineEdit>(reserve, QStringLiteral("reserve-contact-phone")).value(0);
    ASSERT_TRUE(phone);
    phone->setText(QStringLiteral("13800000001"));
    offer->setText(QStringLiteral("260.505"));
    EXPECT_FALSE(state->state().offerMinor());
    offer->setText(QStringLiteral("260.5"));
    waitFor([&] { return state->state().quote && reserve->actionButton()->isEnabled(); });
    EXPECT_EQ(state->state().quote->payableMinor, 26050);
    waitFor([&] { return showsText(reserve, QStringLiteral("¥260.50")); });
    screenshot(QStringLiteral("companion-reserve-offer-requote"), { .sizes = { QSize(440, 844) } });

    // Sent, the offer makes the new booking; the lapsed one closes on the platform.
    const QPointer<QWidget> before = router()->currentPage();
    tap(reserve->actionButton());
    waitFor([&] { return router()->currentPage() != before && router()->currentLocation().startsWith(QStringLiteral("/companion/bookings/cb-65")); });
    const QString token = signedInToken(kFirstPhone);
    const QString id = router()->currentLocation().mid(QStringLiteral("/companion/bookings/").size());
    const Json made = platformRequest("GET", QStringLiteral("/api/v2/companion/bookings/") + id, nullptr, token).value("data", Json::object());
    EXPECT_EQ(made.value("payable_minor", 0), 26050);
    EXPECT_EQ(made.value("pricing_mode", std::string()), "buyer_offer_v1");
    const Json old = platformRequest("GET", QStringLiteral("/api/v2/companion/bookings/cb-6211"), nullptr, token).value("data", Json::object());
    EXPECT_EQ(old.value("status", std::string()), "CLOSED");
}

} // namespace
} // namespace e2e
