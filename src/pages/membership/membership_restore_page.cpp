#include "pages/membership/membership_restore_page.h"

#include "components/membership/membership_shared_views.h"
#include "constants/routes/app_routes.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_restore_screen_texts.h"

#include <QPushButton>
#include <QUrl>

namespace {

// The re-read of the restore and of what it needs.
QCoro::Task<void> refreshRestoreStatus(MembershipPurchaseController &controller)
{
    return controller.queryOriginal();
}

} // namespace

RestorePurchasesPage::RestorePurchasesPage(std::shared_ptr<MembershipPurchaseController> controller,
    std::function<std::optional<QString>()> accountLabel, QWidget *parent)
    : MembershipControllerPage(std::move(controller), { QStringLiteral("恢复购买"), true }, parent)
    , m_accountLabel(std::move(accountLabel))
{
    setObjectName(QStringLiteral("membership-restore-page"));
    followController();
}

void RestorePurchasesPage::accountLabelChanged()
{
    redraw();
}

QCoro::Task<void> RestorePurchasesPage::refreshOnShow(MembershipPurchaseController &controller)
{
    return refreshRestoreStatus(controller);
}

QCoro::Task<void> RestorePurchasesPage::refreshByUser(MembershipPurchaseController &controller)
{
    return refreshRestoreStatus(controller);
}

void RestorePurchasesPage::render(MembershipPurchaseController &controller)
{
    const MembershipRestoreReads reads = membershipRestoreReads(controller);
    const PurchaseCoordinator &coordinator = controller.coordinator();

    addHeading(QStringLiteral("找回已购买的会员权益"));
    addText(QStringLiteral("请使用原购买时的 Apple 账号。恢复用于核对已有购买并找回原绑定 CoBo 账号的权益，不会发起新的购买，"
                           "也不会延长原有效期。系统可能要求验证 Apple 账号。"));
    const std::optional<QString> account = m_accountLabel ? m_accountLabel() : std::nullopt;
    addNotice(account ? QStringLiteral("当前 MaroVane 账号：") + *account : QStringLiteral("请先登录原 MaroVane 账号"),
        QStringLiteral("恢复只回到原绑定账号，不会把同一笔购买转移给其他 MaroVane 账号。"));

    std::optional<QString> message = reads.readErrorMessage;
    if (!message)
        message = reads.recoveryMessage;
    if (!message && coordinator.hasUnresolved())
        message = coordinator.state().message;
    renderReadFeedback(controller, message);

    if (reads.resultTitle)
        addNotice(*reads.resultTitle, reads.resultMessage);
    if (reads.conflictCount > 0) {
        addNotice(QStringLiteral("核对 MaroVane 账号"),
            QStringLiteral("可前往账号与安全，使用现有退出登录流程后登录原购买账号。此入口不会自动退出；同手机号重新注册不代表原账号。"
                           "无法找回原账号时请查看购买帮助。"));
        addButton(QStringLiteral("前往账号与安全"), "outlined", true, [this] { open(QStringLiteral("/mine/security")); });
    }

    if (const auto notice = membershipApplePlatformNotice(controller.platform(), true)) {
        addNotice(notice->title, notice->body);
    } else {
        // The App Store restore runs on iOS only; until its actions are offered here the button says what holds.
        const bool waiting = controller.refreshing() || controller.busy();
        QString label;
        std::function<void()> action;
        if (waiting) {
            label = QStringLiteral("正在核对恢复状态");
        } else if (reads.pendingRestore) {
            label = QStringLiteral("核对原恢复结果");
            action = [this] { run(refreshRestoreStatus); };
        } else if (coordinator.hasUnresolved()) {
            label = coordinator.hasKnownCancellation() ? QStringLiteral("同步取消结果") : QStringLiteral("核对支付结果");
            action = [this] { run([](MembershipPurchaseController &held) { return held.queryOriginal(); }); };
        } else if (controller.signedIn()) {
            label = coordinator.recoveryReady() && controller.catalogCurrent() ? QStringLiteral("恢复功能尚未接入")
                                                                               : QStringLiteral("恢复条件待核对");
        } else {
            label = QStringLiteral("请先登录 MaroVane 账号");
        }
        addButton(label, "filled", !waiting && action, std::move(action));
    }

    renderFollowUp(controller, reads.pendingRestore, reads.orderId);

    addText(QStringLiteral("恢复不会新建购买。查询失败或归属尚未确认不代表没有购买记录；请勿重复付款。"));
    addButton(QStringLiteral("返回会员中心"), "text", true, [this] { membershipOpenCenter(navigation().back); });
    addRow(QStringLiteral("购买记录与进度"), std::nullopt, [this] { open(QStringLiteral("/membership/orders")); });
    QString help = QStringLiteral("/membership/help");
    if (controller.hasPendingApplePurchase() && reads.orderId && !reads.orderId->isEmpty())
        help += QStringLiteral("?order_id=") + QString::fromUtf8(QUrl::toPercentEncoding(*reads.orderId));
    addRow(QStringLiteral("没有找到？查看购买帮助"), std::nullopt, [this, help] { open(help); });
}

void RestorePurchasesPage::renderReadFeedback(MembershipPurchaseController &controller, const std::optional<QString> &message)
{
    // The App Store account re-verification is offered only on iOS; here the feedback is the plain read state.
    auto *feedback = new MembershipReadFeedback(controller.refreshing() || controller.busy(), message, [this] {
        run(refreshRestoreStatus);
    });
    feedback->setVisible(!feedback->isEmpty());
    addWidget(feedback, feedback->isEmpty() ? QStringList() : QStringList { feedback->shownText() });
}

void RestorePurchasesPage::renderFollowUp(
    MembershipPurchaseController &controller, bool pendingRestore, const std::optional<QString> &orderId)
{
    const bool ios = controller.platform() == MembershipPlatform::ios;
    const PurchaseCoordinator &coordinator = controller.coordinator();
    const bool busy = controller.busy();
    if (pendingRestore && !ios) {
        addButton(QStringLiteral("核对原恢复结果"), "outlined", !busy, [this] { run(refreshRestoreStatus); });
        return;
    }
    if (pendingRestore || !coordinator.hasUnresolved())
        return;
    if (!ios)
        addButton(QStringLiteral("核对支付结果"), "outlined", !busy, [this] { run(refreshRestoreStatus); });
    if (controller.hasPendingApplePurchase())
        addNotice(QStringLiteral("Apple 购买请求待确认"),
            QStringLiteral("Apple 已收到购买请求，仍需系统完成确认。未查到交易不代表请求被拒绝或取消，请勿再次付款。若审批已被拒绝但"
                           "状态未更新，请保留原单并查看购买帮助。"));
    if (ios && controller.canRetryOriginal() && !controller.cancellationNeedsSynchronization()) {
        const bool preparing = coordinator.state().record && coordinator.state().record->stage == QLatin1String("launch_preparing");
        // The retry of the original operation is offered once the controller runs it from this screen.
        addButton(preparing ? QStringLiteral("重试支付准备") : QStringLiteral("重试订单确认"), "outlined", false, {});
    }
    const QString progress = orderId && !orderId->isEmpty() ? AppRoutes::membershipProgressPath(*orderId)
                                                            : QStringLiteral("/membership/purchase-progress");
    addRow(QStringLiteral("查看原购买进度"), std::nullopt, [this, progress] { open(progress); });
}
