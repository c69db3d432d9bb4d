/*
 * Draws two pages from the purchase controller: one on managing the Apple subscription, one on the
 * purchased membership periods. Both are rebuilt from the controller's state at each render, and
 * their refresh buttons run the same read. The membership status may be null and many of its facts
 * are optional; what is missing is left out or called unconfirmed, and is not taken to mean that a
 * membership or renewal has ended.
 */
#include "pages/membership/membership_subscription_pages.h"

#include "api/membership/membership_status.h"
#include "components/membership/membership_shared_views.h"
#include "constants/routes/app_routes.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_actions.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"
#include "viewmodels/membership/membership_restore_screen_texts.h"

#include <QPushButton>

namespace {

// The wording can be fixed to Apple because renderFacts() skips sources from other channels before
// it calls this.
QString subscriptionSourceName(const MembershipSource &source)
{
    return source.trial ? QStringLiteral("Apple 免费试用") : QStringLiteral("Apple 订阅");
}

QString subscriptionSourcePeriod(const MembershipSource &source)
{
    return membershipDate(source.start) + QStringLiteral(" — ") + membershipDate(source.end);
}

} // namespace

SubscriptionManagementPage::SubscriptionManagementPage(
    std::shared_ptr<MembershipPurchaseController> controller, QWidget *parent)
    : MembershipControllerPage(std::move(controller), { QStringLiteral("订阅与帮助"), true }, parent)
{
    setObjectName(QStringLiteral("membership-subscription-page"));
    // Has to run in this constructor's body, since a virtual call made while the base is being
    // built would not reach this class's render().
    followController();
}

void SubscriptionManagementPage::render(MembershipPurchaseController &controller)
{
    const bool ios = controller.state().platform == MembershipPlatform::ios;
    addNotice(QStringLiteral("Apple 自动续订说明"),
        QStringLiteral("可在 Apple 订阅管理中关闭续订或申请更换周期。当前权益、续订意向和实际生效时间分别以核验结果为准。"));
    addNotice(QStringLiteral("取消自动续订的手动路径"),
        QStringLiteral("iPhone 设置 → 你的姓名 → 订阅 → MaroVane → 取消订阅。请使用购买时的 Apple 账号，并确认系统显示的到期或取消"
                       "状态；完成后返回这里同步。没有取消按钮时请核对系统说明，不据此猜测当前状态。"));
    addRow(QStringLiteral("Apple 官方取消订阅指引"), std::nullopt, [this] {
        openLink(MembershipLegalLink::cancelSubscription);
    });
    // The retry does the same refresh as the sync button further down. The waiting state also
    // covers other running operations, not just a refresh.
    addReadFeedback(controller.state().refreshing || controller.availability().busy(), controller.availability().message(),
        [this] { run([](MembershipPurchaseController &held) { return held.reads().refresh(); }); });

    // Comes after the read feedback, so a failed or running read is seen before the facts it may
    // affect.
    renderFacts(controller);

    if (const auto notice = membershipApplePlatformNotice(controller.state().platform, false)) {
        addNotice(notice->title, notice->body);
    } else {
        // Two kinds of disabled button: without canManage() the label itself sends the user to the
        // manual steps, while busy() keeps the normal label and only blocks the press.
        const bool can = controller.availability().canManage();
        addButton(can ? QStringLiteral("打开 Apple 订阅管理") : QStringLiteral("系统管理暂不可用，请按手动指引操作"), "filled",
            can && !controller.availability().busy(), [this] { run([](MembershipPurchaseController &held) { return held.actions().manage(); }); });
    }
    // Present on every platform, also where the notice has replaced the management button, because
    // reading the status does not depend on the system's own page.
    addButton(QStringLiteral("重新同步订阅状态"), "outlined", !controller.state().refreshing,
        [this] { run([](MembershipPurchaseController &held) { return held.reads().refresh(); }); });
    addText(QStringLiteral("查看或修改系统设置后，返回这里刷新。打开管理页面不会自动关闭续订；关闭续订与退款是不同操作。当前会员购买仅"
                           "支持 iOS，其他平台可查看会员与历史订单。"));
    addRow(QStringLiteral("购买记录与开通进度"), std::nullopt, [this] { open(QStringLiteral("/membership/orders")); });
    addRow(QStringLiteral("购买或退款帮助"), std::nullopt, [this] { open(QStringLiteral("/membership/help")); });
    addRow(QStringLiteral("会员协议与续订说明"), QStringLiteral("查看会员服务条款与自动续订规则"), [this] {
        openLegal(MembershipPurchaseLegalType::terms);
    });
    addRow(QStringLiteral("隐私政策"), std::nullopt, [this] {
        openLegal(MembershipPurchaseLegalType::privacy);
    });
    if (ios)
        addRow(QStringLiteral("Apple 标准使用条款（EULA）"), std::nullopt, [this] {
            openLink(MembershipLegalLink::appleEula);
        });
    addNotice(QStringLiteral("注销或卸载不会自动关闭 Apple 续订"));
    addButton(QStringLiteral("返回会员中心"), "text", true, [this] { openCenter(); });
}

// The warning and the facts are independent. An unverified status that is still held is shown in
// full below the warning as the last known result; a null one ends the method after the warning,
// if there was one.
void SubscriptionManagementPage::renderFacts(const MembershipPurchaseController &controller)
{
    if (!controller.availability().membershipVerified())
        addNotice(QStringLiteral("订阅状态待同步"),
            QStringLiteral("如有历史信息，以下仅为最后已知结果；当前续订与权益状态尚未确认，不据此判断订阅已取消或会员已到期。"));
    const std::shared_ptr<const MembershipStatus> status = controller.availability().membership();
    if (!status)
        return;
    if (const auto &facts = status->appleSubscription) {
        // The outer test asks whether the value is known, the dereference asks what it is. True
        // and false give the on and off notices, and an absent value gives none, so an unknown
        // state is not shown as switched off.
        if (facts->autoRenew)
            addNotice(*facts->autoRenew ? QStringLiteral("自动续订已开启") : QStringLiteral("自动续订已关闭"),
                QStringLiteral("续订开关与已付费时段分别核对。关闭续订不会立即终止本期权益，也不代表已退款。"));
        // Independent of the renewal switch, so one subscription can show the renewal, billing and
        // plan change notices together.
        if (facts->billingState)
            addNotice(membershipBillingStateTitle(*facts->billingState),
                QStringLiteral("请核对 Apple 付款设置后重新同步。Apple 来源与其他渠道的会员分别计算，不切换渠道重复购买；有效期以已核验时段为准。"));
        if (facts->pendingProductId)
            addNotice(QStringLiteral("已申请更换订阅周期"),
                QStringLiteral("待生效周期：") + membershipSubscriptionPlanLabel(*facts->pendingProductId) + u'\n'
                    + QStringLiteral("实际生效时间：") + membershipDate(facts->pendingEffectiveAt));
    }
    // Each Apple source adds three lines. Two of them beside one source from another channel give
    // 6 lines, and the closing remark makes 7.
    QList<CardLine> lines;
    for (const MembershipSource &source : status->sources) {
        if (source.channel != u"apple_iap")
            continue;
        lines.append({ QStringLiteral("已核验来源"), subscriptionSourceName(source) });
        lines.append({ QStringLiteral("原时段"), subscriptionSourcePeriod(source) });
        lines.append({ QStringLiteral("自动续订"), membershipSourceAutoRenewText(source) });
    }
    // Tested before the remark is added; otherwise a status without Apple sources would get a card
    // holding nothing but the remark.
    if (!lines.isEmpty()) {
        lines.append({ QStringLiteral("周期变更和生效时间尚未提供可信信息时，不作推测。"), std::nullopt });
        addCard(lines, false);
    }
}

MembershipIntervalsPage::MembershipIntervalsPage(std::shared_ptr<MembershipPurchaseController> controller, QWidget *parent)
    : MembershipControllerPage(std::move(controller), { QStringLiteral("会员时段"), false }, parent)
{
    setObjectName(QStringLiteral("membership-intervals-page"));
    followController();
}

// Puts the read feedback first, then either one notice or the periods and sources, and ends with
// the same three buttons in both cases.
void MembershipIntervalsPage::render(MembershipPurchaseController &controller)
{
    addReadFeedback(controller.state().refreshing, controller.availability().message(),
        [this] { run([](MembershipPurchaseController &held) { return held.reads().refresh(); }); });

    const std::shared_ptr<const MembershipStatus> status = controller.availability().membership();
    if (!status) {
        addNotice(QStringLiteral("暂时无法确认会员时段"), QStringLiteral("尚未读取到可信状态；不按未知状态判断会员已到期。"));
    } else {
        // The headline depends on activeNow alone. The end date comes from the contiguous interval
        // and is left out when there is none, so the card can have one line or two.
        QList<CardLine> current { { status->activeNow ? QStringLiteral("当前会员仍有效") : QStringLiteral("当前没有有效会员时段"),
            std::nullopt, true } };
        if (status->currentContiguousInterval)
            current.append({ QStringLiteral("当前有效至"), membershipDate(status->currentContiguousInterval->end) });
        addCard(current, true);
        for (const MembershipInterval &interval : status->futureIntervals)
            addCard({ { QStringLiteral("另一段已购会员 · 尚未开始"), std::nullopt },
                        { QStringLiteral("开始"), membershipDate(interval.start) },
                        { QStringLiteral("结束"), membershipDate(interval.end) },
                        { QStringLiteral("无需再次付款，原起止时间保持不变。"), std::nullopt } },
                false);
        // Shown once, however many periods lie ahead: two future intervals give two cards and one
        // notice, and none gives neither.
        if (!status->futureIntervals.isEmpty())
            addNotice(QStringLiteral("已购时段之间存在空档"),
                QStringLiteral("当前有效时段继续使用；没有其他有效来源的空档按普通用户权益使用。后续时段保留，暂停新增购买，不移动时段或填补空档。"));
        if (!status->sources.isEmpty()) {
            QList<CardRow> rows;
            for (const MembershipSource &source : status->sources) {
                // Copied for the row's action, which runs after the loop, when source no longer
                // exists and the status may have been replaced.
                const QString order = source.orderId;
                rows.append({ membershipSourceRowTitle(source),
                    membershipDate(source.start) + QStringLiteral(" — ") + membershipDate(source.end),
                    [this, order] { open(AppRoutes::membershipOrderPath(order)); } });
            }
            addRowsCard(QStringLiteral("逐来源记录"), rows);
        }
    }
    // Outside the status branches, so the orders, help and the center stay within reach even when
    // no status could be read.
    addButton(QStringLiteral("查看购买记录"), "outlined", true, [this] { open(QStringLiteral("/membership/orders")); });
    addButton(QStringLiteral("购买帮助"), "outlined", true, [this] { open(QStringLiteral("/membership/help")); });
    addButton(QStringLiteral("返回会员中心"), "text", true, [this] { openCenter(); });
}
