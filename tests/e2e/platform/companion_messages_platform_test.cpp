// A booking's service messages and its money records in the real app against the local platform: 林小雨
// (13800000001) opens the thread of cb-6401 by its location, reads the latest page (a message of hers holds markup,
// shown as text) and an older one, sends a message, and reads the reply 旅行者苏苏 (13800000006) sends from another
// device; then opens the payment, refund and dispute records by path, checks the open payment with its channel,
// follows a refund to the payment it refunds, and is refused a record of another booking.
#include "e2e/platform/companion_journey.h"

#include "components/common/nuvo_label.h"
#include "components/common/nuvo_toast_message.h"
#include "components/common/nuvo_list_view.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_message_row_delegate.h"
#include "components/companion/companion_messages_views.h"
#include "components/companion/companion_order_record_views.h"
#include "components/companion/companion_scaffold.h"
#include "constants/routes/app_routes.h"
#include "pages/companion/companion_messages_page.h"
#include "pages/companion/companion_order_record_page.h"
#include "support/reached.h"
#include "viewmodels/companion/companion_messages_state.h"
#include "viewmodels/companion/companion_order_record_state.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace e2e {
namespace {

const QString kMessagesBooking = QStringLiteral("cb-6401");
const QString kMessagesStaffPhone = QStringLiteral("13800000006");

class CompanionMessagesJourneyTest : public CompanionJourneyTest {
protected:
    // The messages of the shown thread as their rows paint them, top to bottom.
    static QList<CompanionMessageRowContent> bubbles(CompanionMessagesPage *page)
    {
        QList<CompanionMessageRowContent> shown;
        NuvoListView *list = page->threadList();
        if (!list || !list->isVisible() || !list->model())
            return shown;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QVariant content = list->model()->index(row, 0).data(CompanionMessageRowDelegate::ContentRole);
            if (content.isValid())
                shown.append(content.value<CompanionMessageRowContent>());
        }
        return shown;
    }

    // Whether the newest message's row is painted at the bottom of the thread.
    static bool showsNewestAtBottom(CompanionMessagesPage *page)
    {
        NuvoListView *list = page->threadList();
        if (!list || !list->model())
            return false;
        for (int row = list->model()->rowCount() - 1; row >= 0; --row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (!index.data(CompanionMessageRowDelegate::ContentRole).isValid())
                continue;
            const QRect rect = list->visualRect(index);
            return rect.height() > 0 && list->viewport()->rect().contains(rect);
        }
        return false;
    }

    void waitForThread(CompanionMessagesPage *page)
    {
        waitFor([&] {
            return page->thread()->shown() == CompanionAsyncView::Shown::content && !bubbles(page).isEmpty();
        });
    }

    CompanionOrderRecordPage *openRecord(const QString &location)
    {
        auto *page = openPage<CompanionOrderRecordPage>(location);
        EXPECT_TRUE(page) << location.toStdString();
        if (page)
            waitFor([&] { return !page->state()->state().record.isLoading(); });
        return page;
    }

    static QString heroLabel(QWidget *page)
    {
        for (CompanionRecordHero *hero : page->findChildren<CompanionRecordHero *>()) {
            if (hero->isVisible())
                return hero->label();
        }
        return {};
    }
};

TEST_F(CompanionMessagesJourneyTest, TheBuyerAndTheStaffMemberExchangeMessagesAndTheBuyerReadsTheRecords)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);

    auto *page = openPage<CompanionMessagesPage>(AppRoutes::companionMessagesPath(kMessagesBooking));
    ASSERT_TRUE(page);
    waitForThread(page);
    waitFor([&] { return page->sendButton()->isEnabled(); });
    EXPECT_EQ(page->summary()->titleText(), QStringLiteral("外滩与武康路城市漫步讲解"));
    EXPECT_TRUE(page->summary()->lineText().startsWith(QStringLiteral("待服务 · "))) << page->summary()->lineText().toStdString();
    EXPECT_TRUE(page->blockedReason()->isHidden());
    EXPECT_EQ(page->findChild<QToolButton *>(QStringLiteral("companion-messages-help"))->accessibleName(),
        QStringLiteral("联系平台客服"));

    // The latest page, newest at the bottom: her own messages are "我" on the right; her markup is text.
    QList<CompanionMessageRowContent> latest = bubbles(page);
    ASSERT_EQ(latest.size(), 20);
    EXPECT_EQ(latest.last().text, QStringLiteral("好的，到时见。"));
    EXPECT_TRUE(latest.last().mine);
    EXPECT_EQ(latest.last().sender, QStringLiteral("我"));
    EXPECT_FALSE(latest.at(latest.size() - 2).mine);
    EXPECT_EQ(latest.at(latest.size() - 2).sender, QStringLiteral("旅行者苏苏"));
    EXPECT_TRUE(std::any_of(latest.begin(), latest.end(), [](const CompanionMessageRowContent &row) {
        return row.text == QStringLiteral("<b>重要</b>：同行的朋友膝盖不好，少走台阶。");
    }));
    // The list scrolls to its end once it has laid its rows out.
    EXPECT_TRUE(testsupport::reached([page] { return showsNewestAtBottom(page); }));
    EXPECT_TRUE(button(page, QStringLiteral("查看更早消息")));
    EXPECT_FALSE(button(page, QStringLiteral("返回最新消息")));
    screenshot(QStringLiteral("companion-messages"));
    // A shorter window keeps the newest message in view.
    const QSize size = window->size();
    window->resize(size.width(), size.height() - 240);
    EXPECT_TRUE(testsupport::reached([page] { return showsNewestAtBottom(page); }));
    window->resize(size);
    EXPECT_TRUE(testsupport::reached([page] { return showsNewestAtBottom(page); }));

    // The older page replaces the latest; it is the oldest, so it offers nothing older.
    tap(button(page, QStringLiteral("查看更早消息")));
    waitFor([&] { return button(page, QStringLiteral("返回最新消息")) && bubbles(page).size() == 3; });
    EXPECT_EQ(bubbles(page).first().text, QStringLiteral("你好，我们这周想走武康路和外滩。"));
    EXPECT_FALSE(button(page, QStringLiteral("查看更早消息")));
    tap(button(page, QStringLiteral("返回最新消息")));
    waitFor([&] { return bubbles(page).size() == 20; });

    // Blank text sends nothing; a message goes, the composer empties and the latest page shows it at the bottom.
    page->composer()->setFocus();
    QTest::keyClicks(page->composer(), QStringLiteral("   "));
    tap(page->sendButton());
    testsupport::runUntilSettled();
    EXPECT_EQ(page->composer()->toPlainText(), QStringLiteral("   "));
    page->composer()->clear();
    // Typed as an input method commits it.
    page->composer()->insertPlainText(QStringLiteral("我们十点前到武康大楼"));
    tap(page->sendButton());
    waitFor([&] {
        const QList<CompanionMessageRowContent> shown = bubbles(page);
        return page->composer()->toPlainText().isEmpty() && !shown.isEmpty()
            && shown.last().text == QStringLiteral("我们十点前到武康大楼");
    });
    EXPECT_TRUE(bubbles(page).last().mine);
    EXPECT_FALSE(page->scaffold()->bannerShown());

    // The staff member answers from another device; "刷新消息" brings it in, on the left under the name.
    const QString staff = signedInToken(kMessagesStaffPhone);
    const Json reply = platformRequest("POST", QStringLiteral("/api/v1/companion/bookings/cb-6401/messages"),
        Json { { "text", "<i>收到</i>，门口见" } }, staff);
    ASSERT_EQ(reply.value("code", -1), 0) << reply.dump();
    tap(page->findChild<QToolButton *>(QStringLiteral("companion-messages-refresh")));
    waitFor([&] {
        const QList<CompanionMessageRowContent> shown = bubbles(page);
        return !shown.isEmpty() && shown.last().text == QStringLiteral("<i>收到</i>，门口见");
    });
    EXPECT_FALSE(bubbles(page).last().mine);
    EXPECT_EQ(bubbles(page).last().sender, QStringLiteral("旅行者苏苏"));

    // A completed booking allows no messages: the thread reads, the composer stays shut with the reason.
    auto *closed = openPage<CompanionMessagesPage>(AppRoutes::companionMessagesPath(QStringLiteral("cb-6402")));
    ASSERT_TRUE(closed);
    waitFor([&] { return closed->thread()->shown() == CompanionAsyncView::Shown::content && !closed->blockedReason()->isHidden(); });
    EXPECT_EQ(closed->blockedReason()->text(), CompanionMessagesState::kNotAllowedReason);
    EXPECT_FALSE(closed->sendButton()->isEnabled());
    EXPECT_TRUE(showsText(closed, QStringLiteral("暂无服务消息，可以在这里沟通集合时间和行程安排。")));

    // The open payment of a change: checked with its channel, it reads as paid.
    CompanionOrderRecordPage *payment = openRecord(AppRoutes::companionPaymentDetailPath(kMessagesBooking, QStringLiteral("pa-6402")));
    ASSERT_TRUE(payment);
    EXPECT_EQ(heroLabel(payment), QStringLiteral("付款结果确认中"));
    EXPECT_TRUE(showsText(payment, QStringLiteral("行程变更差额")));
    EXPECT_TRUE(showsText(payment, QStringLiteral("ch-6401")));
    EXPECT_TRUE(showsText(payment, QStringLiteral("支付宝")));
    EXPECT_TRUE(showsText(payment, QStringLiteral("支付渠道结果仍待核验，请勿重复付款。可在下方主动核对结果。")));
    screenshot(QStringLiteral("companion-order-record-payment"));
    tap(button(payment, QStringLiteral("核对付款结果")));
    waitFor([&] { return payment->state()->state().notice == CompanionOrderRecordState::kChecked; });
    waitFor([&] { return !payment->state()->state().querying && heroLabel(payment) == QStringLiteral("支付已确认"); });
    waitFor([&] {
        NuvoToastMessage *toast = window->findChild<NuvoToastMessage *>();
        return toast && toast->isVisible();
    });
    EXPECT_TRUE(showsText(payment, QStringLiteral("本笔付款已由平台核验。订单是否生效及后续退款情况，请返回订单查看。")));
    // The check's notice goes after its four seconds; the picture is taken without it.
    waitFor([&] {
        NuvoToastMessage *toast = window->findChild<NuvoToastMessage *>();
        return !toast || !toast->isVisible();
    });

    // A refund with a reason of markup, shown as text, leads to the payment it refunds ("paid" in lower case).
    CompanionOrderRecordPage *refund = openRecord(AppRoutes::companionRefundDetailPath(kMessagesBooking, QStringLiteral("rf-6401")));
    ASSERT_TRUE(refund);
    EXPECT_EQ(heroLabel(refund), QStringLiteral("退款处理中"));
    EXPECT_TRUE(showsText(refund, QStringLiteral("<b>加时取消</b>，退回加时费用")));
    JourneyShot refundShot;
    refundShot.arrange = [refund] {
        for (QScrollArea *scroll : refund->findChildren<QScrollArea *>(QStringLiteral("companion-order-record-scroll"))) {
            if (scroll->isVisible())
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        }
    };
    screenshot(QStringLiteral("companion-order-record-refund"), refundShot);
    tap(button(refund, QStringLiteral("查看原付款记录")));
    waitFor([&] {
        return router()->currentLocation() == AppRoutes::companionPaymentDetailPath(kMessagesBooking, QStringLiteral("pa-6404"));
    });
    auto *refunded = dynamic_cast<CompanionOrderRecordPage *>(router()->currentPage());
    ASSERT_TRUE(refunded);
    waitFor([&] { return heroLabel(refunded) == QStringLiteral("支付已确认"); });

    // A refund without its payment offers no way to it.
    CompanionOrderRecordPage *bare = openRecord(AppRoutes::companionRefundDetailPath(kMessagesBooking, QStringLiteral("rf-6402")));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(button(bare, QStringLiteral("查看原付款记录")));
    EXPECT_FALSE(showsText(bare, QStringLiteral("原付款编号")));

    // The dispute the staff member reported, resolved without refund: the buyer sees the award of zero.
    CompanionOrderRecordPage *dispute = openRecord(AppRoutes::companionDisputeDetailPath(kMessagesBooking, QStringLiteral("dp-6402")));
    ASSERT_TRUE(dispute);
    EXPECT_EQ(heroLabel(dispute), QStringLiteral("已处理"));
    EXPECT_TRUE(showsText(dispute, QStringLiteral("¥0.00")));
    EXPECT_TRUE(showsText(dispute, QStringLiteral("本次处理未安排退款。")));
    EXPECT_EQ(dispute->backButton()->text(), QStringLiteral("返回订单"));

    // Her own dispute, closed without a word of its outcome.
    CompanionOrderRecordPage *closedDispute = openRecord(AppRoutes::companionDisputeDetailPath(kMessagesBooking, QStringLiteral("dp-6401")));
    ASSERT_TRUE(closedDispute);
    EXPECT_EQ(heroLabel(closedDispute), QStringLiteral("已关闭"));
    EXPECT_TRUE(showsText(closedDispute, QStringLiteral("当前记录暂未提供处理说明，请刷新查看最新结果。")));

    // A payment of another booking under this booking's path: refused, nothing of it shown.
    CompanionOrderRecordPage *foreign = openRecord(AppRoutes::companionPaymentDetailPath(kMessagesBooking, QStringLiteral("pa-6421")));
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->failureTitle(), QStringLiteral("当前记录不可用"));
    EXPECT_EQ(foreign->failureText(), QStringLiteral("该记录不存在、已不可访问，或不属于当前订单。请返回订单核对。"));
    EXPECT_FALSE(showsText(foreign, QStringLiteral("pa-6421")));
    screenshot(QStringLiteral("companion-order-record-unavailable"), { .sizes = { QSize(440, 844) } });

    // "返回订单" goes to the booking.
    tap(foreign->backButton());
    waitFor([&] { return router()->currentLocation() == AppRoutes::companionBookingPath(kMessagesBooking); });

    // A dispute that cannot be read is no order of the viewer's: "返回上一页", and with nothing under it the list.
    CompanionOrderRecordPage *missing = openRecord(AppRoutes::companionDisputeDetailPath(kMessagesBooking, QStringLiteral("dp-none")));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->failureTitle(), QStringLiteral("暂时无法加载记录"));
    EXPECT_EQ(missing->failureText(), QStringLiteral("售后申请不存在"));
    EXPECT_EQ(missing->backButton()->text(), QStringLiteral("返回上一页"));
    tap(missing->backButton());
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/companion/bookings"); });
}

// The other side of the same booking: 旅行者苏苏 reads 林小雨's messages on the left under her name, answers, and
// opens the dispute she reported herself, which is no order of hers ("返回上一页", no award shown to a reporter).
TEST_F(CompanionMessagesJourneyTest, TheStaffMemberReadsTheThreadFromHerSideAndTheDisputeSheReported)
{
    start();
    signInToHome(kMessagesStaffPhone, kSamplePassword);

    auto *page = openPage<CompanionMessagesPage>(AppRoutes::companionMessagesPath(kMessagesBooking));
    ASSERT_TRUE(page);
    waitForThread(page);
    waitFor([&] { return page->sendButton()->isEnabled(); });
    const QList<CompanionMessageRowContent> latest = bubbles(page);
    ASSERT_EQ(latest.size(), 20);
    EXPECT_FALSE(latest.last().mine);
    EXPECT_EQ(latest.last().sender, QStringLiteral("林小雨"));
    EXPECT_TRUE(latest.at(latest.size() - 2).mine);

    page->composer()->insertPlainText(QStringLiteral("好的，明天见"));
    tap(page->sendButton());
    waitFor([&] {
        const QList<CompanionMessageRowContent> shown = bubbles(page);
        return page->composer()->toPlainText().isEmpty() && !shown.isEmpty()
            && shown.last().text == QStringLiteral("好的，明天见");
    });
    EXPECT_TRUE(bubbles(page).last().mine);
    EXPECT_EQ(bubbles(page).last().sender, QStringLiteral("我"));

    // A payment is the buyer's alone.
    CompanionOrderRecordPage *payment = openRecord(AppRoutes::companionPaymentDetailPath(kMessagesBooking, QStringLiteral("pa-6401")));
    ASSERT_TRUE(payment);
    EXPECT_EQ(payment->failureTitle(), QStringLiteral("当前记录不可用"));

    CompanionOrderRecordPage *dispute = openRecord(AppRoutes::companionDisputeDetailPath(kMessagesBooking, QStringLiteral("dp-6402")));
    ASSERT_TRUE(dispute);
    EXPECT_EQ(heroLabel(dispute), QStringLiteral("已处理"));
    EXPECT_TRUE(showsText(dispute, QStringLiteral("平台已核实双方沟通记录，本次不作调整。")));
    EXPECT_FALSE(showsText(dispute, QStringLiteral("裁定退款金额")));
    EXPECT_EQ(dispute->backButton()->text(), QStringLiteral("返回上一页"));
    screenshot(QStringLiteral("companion-order-record-dispute"));
}

} // namespace
} // namespace e2e
