/*
 * Turns JSON into bookings, payments, refunds, disputes and messages, builds the widgets that show
 * them, and compares the texts on screen with the expected ones. A record pairs a booking with a
 * payment, a refund or a dispute, and the fields present plus the viewer's role decide which rows
 * appear. The texts are gathered by one helper that also checks every non-empty label for plain
 * text format, so the record tests cover markup handling as they go.
 */
#include "components/companion/companion_messages_views.h"
#include "components/companion/companion_order_record_views.h"

#include "components/common/nuvo_label.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The title is deliberately present but empty, which makes the payment page use its fallback
// title. The role becomes the booking's viewer_role.
Json orderViewsBooking(const char *role)
{
    return Json { { "id", "b1" }, { "viewer_role", role }, { "product_title", "" }, { "start_at", "2026-12-24T02:00:00Z" } };
}

// The plain texts a view shows, and its buttons' texts.
QStringList orderViewsTexts(QWidget *root)
{
    // Labels come first and buttons after them, not in screen order, so callers should test for
    // membership and not for position.
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) {
            // With plain text format, markup in server data is displayed literally instead of
            // being rendered. The expectation does not stop the loop, so the remaining texts are
            // still collected.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            texts.append(label->text());
        }
    }
    for (QPushButton *button : root->findChildren<QPushButton *>())
        texts.append(button->text());
    return texts;
}

// Returns null if the view has no hero, so callers assert on it before reading its label or tone.
CompanionRecordHero *orderViewsHero(QWidget *root)
{
    return root->findChild<CompanionRecordHero *>();
}

// Payment statuses are compared upper-cased, channels exactly; the hero's tone tests success first.
TEST(CompanionOrderRecordViewsTest, PaymentsReadTheirStatusInAnyCaseAndTheirChannelExactly)
{
    struct Case {
        const char *status;
        const char *channel;
        QString label;
        CompanionRecordTone tone;
        QString channelLabel;
    };
    // "paid" and "closed" are recognised in lower case, but "WeChat" does not match "wechat" and
    // ends as a channel to be verified. "REFUNDED" is not known as a payment status here, so it
    // gets the to-be-verified label and a neutral tone.
    const QList<Case> cases {
        { "paid", "wechat", QStringLiteral("支付已确认"), CompanionRecordTone::success, QStringLiteral("微信支付") },
        { "PENDING", "WeChat", QStringLiteral("付款结果确认中"), CompanionRecordTone::warning, QStringLiteral("支付渠道待核验") },
        { "closed", "alipay", QStringLiteral("支付已关闭"), CompanionRecordTone::neutral, QStringLiteral("支付宝") },
        { "REFUNDED", "", QStringLiteral("状态待核验"), CompanionRecordTone::neutral, QStringLiteral("支付渠道待核验") },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.status);
        CompanionOrderRecord record;
        record.booking = CompanionBooking::fromJson(orderViewsBooking("buyer"));
        record.payment = CompanionPayment::fromJson(
            Json { { "id", "p1" }, { "status", item.status }, { "channel", item.channel }, { "amount_minor", 100 } });
        // The test owns the returned widget, and the unique_ptr deletes it at the end of each
        // pass.
        std::unique_ptr<QWidget> view(companionOrderRecordContent(record, {}));
        ASSERT_TRUE(orderViewsHero(view.get()));
        EXPECT_EQ(orderViewsHero(view.get())->label(), item.label);
        EXPECT_EQ(orderViewsHero(view.get())->tone(), item.tone);
        const QStringList texts = orderViewsTexts(view.get());
        EXPECT_TRUE(texts.contains(item.channelLabel));
        // The booking's own fee without a change; the order's title falls back.
        EXPECT_TRUE(texts.contains(QStringLiteral("预约服务费用")));
        EXPECT_FALSE(texts.contains(QStringLiteral("变更编号")));
        EXPECT_TRUE(texts.contains(QStringLiteral("服务订单")));
    }
}

TEST(CompanionOrderRecordViewsTest, RecordsShowOnlyTheRowsTheirFieldsAndTheViewerGive)
{
    struct Case {
        const char *what;
        CompanionOrderRecord record;
        QStringList shown;
        QStringList hidden;
    };
    // The change_id is what separates this payment from a booking's own fee: it replaces the fee
    // caption and adds a row with the number ch-1.
    CompanionOrderRecord change;
    change.booking = CompanionBooking::fromJson(orderViewsBooking("buyer"));
    change.payment = CompanionPayment::fromJson(
        Json { { "id", "p2" }, { "status", "SUCCEEDED" }, { "amount_minor", 100 }, { "change_id", "ch-1" } });
    // Carries neither payment_id nor reason, so the original payment's number, the button leading
    // to it and the refund explanation must all be absent.
    CompanionOrderRecord bareRefund;
    bareRefund.booking = change.booking;
    bareRefund.refund = CompanionRefund::fromJson(Json { { "id", "r1" }, { "status", "failed" }, { "amount_minor", 100 } });
    // Copied for its booking; the refund is then replaced by one that has a payment and a reason,
    // which brings the three missing rows back.
    CompanionOrderRecord linkedRefund = bareRefund;
    linkedRefund.refund = CompanionRefund::fromJson(Json { { "id", "r2" }, { "status", "SUCCESS" }, { "amount_minor", 100 },
        { "payment_id", "p1" }, { "reason", "<b>行程取消</b>" } });
    // A refund of 0 is a value and not a missing one: the buyer sees ¥0.00 and the sentence that
    // no refund was arranged. The empty reason has its own placeholder text.
    const Json resolved { { "id", "d1" }, { "status", "resolved" }, { "refund_minor", 0 }, { "reason", "" } };
    CompanionOrderRecord buyerDispute;
    // This booking has neither title nor start time, and the buyer's case expects both the service
    // time and the fallback title to be absent.
    buyerDispute.booking = CompanionBooking::fromJson(Json { { "id", "b1" }, { "viewer_role", "buyer" } });
    buyerDispute.dispute = CompanionDispute::fromJson(resolved);
    // Same dispute, different viewer_role: whatever changes between the two cases comes from the
    // role alone. The refund amount and its note are for the buyer, not the reporter.
    CompanionOrderRecord reporterDispute = buyerDispute;
    reporterDispute.booking = CompanionBooking::fromJson(Json { { "id", "b1" }, { "viewer_role", "reporter" } });
    CompanionOrderRecord openDispute = buyerDispute;
    // While the dispute is under review, the missing result is explained by the waiting text, so
    // the placeholder for a missing outcome must not appear as well.
    openDispute.dispute = CompanionDispute::fromJson(Json { { "id", "d2" }, { "status", "review_pending" }, { "reason", "迟到" } });

    const QList<Case> cases {
        { "a payment of a change", change, { QStringLiteral("行程变更差额"), QStringLiteral("变更编号"), QStringLiteral("ch-1") },
            { QStringLiteral("预约服务费用") } },
        { "a refund without its payment", bareRefund,
            { QStringLiteral("退款失败，待平台处理"),
                QStringLiteral("本笔退款失败，需由平台继续处理。本页不会发起重复退款，后续结果请刷新查看。") },
            { QStringLiteral("原付款编号"), QStringLiteral("查看原付款记录"), QStringLiteral("退款说明") } },
        { "a refund of a payment", linkedRefund,
            { QStringLiteral("原付款编号"), QStringLiteral("查看原付款记录"), QStringLiteral("<b>行程取消</b>"), QStringLiteral("退款成功") },
            {} },
        { "a resolved dispute without refund, to its buyer", buyerDispute,
            { QStringLiteral("裁定退款金额"), QStringLiteral("¥0.00"), QStringLiteral("本次处理未安排退款。"),
                QStringLiteral("当前记录未提供申请说明。"), QStringLiteral("当前记录暂未提供处理说明，请刷新查看最新结果。") },
            { QStringLiteral("服务时间"), QStringLiteral("服务订单") } },
        { "the same dispute, to its reporter", reporterDispute, {},
            { QStringLiteral("裁定退款金额"), QStringLiteral("本次处理未安排退款。") } },
        { "a dispute under review", openDispute,
            { QStringLiteral("等待复核"), QStringLiteral("平台正在核实，请保留服务沟通和履约材料。处理结果会在此更新。") },
            { QStringLiteral("当前记录暂未提供处理说明，请刷新查看最新结果。") } },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.what);
        std::unique_ptr<QWidget> view(companionOrderRecordContent(item.record, {}));
        const QStringList texts = orderViewsTexts(view.get());
        // The list matches whole texts and not parts of them, so an expected entry has to equal a
        // label's or button's complete text.
        for (const QString &text : item.shown)
            EXPECT_TRUE(texts.contains(text)) << text.toStdString();
        // Catches rows drawn for absent fields, which the list of expected texts alone would let
        // through.
        for (const QString &text : item.hidden)
            EXPECT_FALSE(texts.contains(text)) << text.toStdString();
    }
}

// The other side's name falls back to the sender name, then "服务参与人"; the own message is "我" whatever its name.
TEST(CompanionOrderRecordViewsTest, AMessageBubbleNamesItsSender)
{
    struct Case {
        const char *senderName;
        bool mine;
        QString shown;
    };
    // A name of three spaces counts as no name and gives the general wording; a real name is
    // ignored when the message is the viewer's own.
    const QList<Case> cases {
        { "苏苏", false, QStringLiteral("苏苏") },
        { "   ", false, QStringLiteral("服务参与人") },
        { "苏苏", true, QStringLiteral("我") },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.senderName);
        // The markup in the text must come out unchanged in the bubble. The sender id x9 is given
        // too and must not be displayed in place of a blank name.
        const CompanionMessage message = CompanionMessage::fromJson(
            Json { { "id", "m1" }, { "text", "<b>你好</b>" }, { "sender_name", item.senderName }, { "sender_user_id", "x9" },
                { "created_at", "2026-12-19T17:30:00Z" } });
        CompanionMessageBubble bubble(message, item.mine);
        EXPECT_EQ(bubble.senderText(), item.shown);
        // The object name is built from the message id, m1 here, so a single bubble can be found
        // among others.
        EXPECT_EQ(bubble.objectName(), QStringLiteral("service-message-m1"));
        EXPECT_EQ(bubble.bubble()->text(), QStringLiteral("<b>你好</b>"));
        EXPECT_EQ(bubble.bubble()->textFormat(), Qt::PlainText);
        // Beijing time, the next day there, whatever the machine's zone.
        auto *time = bubble.findChild<QLabel *>(QStringLiteral("companion-message-time"));
        ASSERT_TRUE(time);
        // 17:30 UTC plus eight hours is 01:30 on the 20th.
        EXPECT_EQ(time->text(), QStringLiteral("2026-12-20 01:30（北京时间）"));
    }
}

} // namespace
