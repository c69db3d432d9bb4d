/*
 * Draws the restore page from the purchase controller's state and turns its buttons into
 * controller calls. Each render adds the explanations and the account, then the read state, the
 * last restore result, one primary button or a platform notice, and the follow-ups for an
 * operation that is still open. Labels and actions are worked out anew at each render, so nothing
 * about the purchase is kept in the page itself. Re-verifying the Apple account is the one flow
 * that waits on a dialog, and it checks that the page and controller are still the same before it
 * goes on.
 */
#include "pages/membership/membership_restore_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/membership/membership_read_lifecycle.h"
#include "components/membership/membership_shared_views.h"
#include "constants/routes/app_routes.h"
#include "services/payment/purchase_store.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_actions.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_original.h"
#include "viewmodels/membership/membership_purchase_controller_restore.h"
#include "viewmodels/membership/membership_restore_screen_texts.h"

#include <QPushButton>
#include <QUrl>

namespace {

// A plain function, so that the retry and re-read buttons can all hand the same read to run(). It
// passes the task on instead of awaiting it.
QCoro::Task<void> restorePageReread(MembershipPurchaseController &controller)
{
    return controller.restore().refreshRestoreStatus();
}

} // namespace

RestorePurchasesPage::RestorePurchasesPage(std::shared_ptr<MembershipPurchaseController> controller,
    std::function<std::optional<QString>()> accountLabel, QWidget *parent)
    : MembershipControllerPage(std::move(controller), { QStringLiteral("恢复购买"), true }, parent)
    , m_accountLabel(std::move(accountLabel))
{
    setObjectName(QStringLiteral("membership-restore-page"));
    // Called in this constructor's body, not in the base's: while the base is being built a
    // virtual call would not reach this class's render(), and m_accountLabel would not exist yet.
    followController();
}

// The label is not cached. render() calls m_accountLabel again, so a redraw is enough to show the
// new account.
void RestorePurchasesPage::accountLabelChanged()
{
    redraw();
}

// Showing the page reads the restore status and no more; restore() is reached from the primary
// button alone.
QCoro::Task<void> RestorePurchasesPage::refreshOnShow(MembershipPurchaseController &controller)
{
    return controller.restore().refreshRestoreStatus();
}

// Same read as when the page is shown. The task is returned, so the caller can wait for the end of
// the read.
QCoro::Task<void> RestorePurchasesPage::refreshByUser(MembershipPurchaseController &controller)
{
    return controller.restore().refreshRestoreStatus();
}

void RestorePurchasesPage::render(MembershipPurchaseController &controller)
{
    const PurchaseCoordinator &coordinator = controller.coordinator();
    const PurchaseSnapshot &original = coordinator.state();
    // The journal operation the continue and retry buttons name, as it is now: a press after the journal moved
    // on does nothing.
    const std::optional<QString> operationId
        = original.record ? std::optional(original.record->command.operationId()) : std::nullopt;
    // Both ids are copies, because the button actions run after this render has returned, when the
    // snapshot may have changed.
    const std::optional<QString> orderId = original.record ? original.record->orderId : std::nullopt;

    addHeading(QStringLiteral("找回已购买的会员权益"));
    addText(QStringLiteral("请使用原购买时的 Apple 账号。恢复用于核对已有购买并找回原绑定 CoBo 账号的权益，不会发起新的购买，"
                           "也不会延长原有效期。系统可能要求验证 Apple 账号。"));
    // Calling an empty std::function throws, so a page built without a label source takes the
    // signed-out wording instead.
    const std::optional<QString> account = m_accountLabel ? m_accountLabel() : std::nullopt;
    addNotice(account ? QStringLiteral("当前 MaroVane 账号：") + *account : QStringLiteral("请先登录原 MaroVane 账号"),
        QStringLiteral("恢复只回到原绑定账号，不会把同一笔购买转移给其他 MaroVane 账号。"));

    renderReadFeedback(controller);

    // The result stays on the page for as long as the snapshot holds one. Only a conflictCount
    // above 0 adds the advice on accounts and the way to the security page; with 0 the title and
    // message stand alone.
    if (original.restoreResult) {
        addNotice(membershipRestoreResultTitle(original.restoreResult->outcome()), controller.restore().restoreResultMessage());
        if (original.restoreResult->conflictCount > 0) {
            addNotice(QStringLiteral("核对 MaroVane 账号"),
                QStringLiteral("可前往账号与安全，使用现有退出登录流程后登录原购买账号。此入口不会自动退出；同手机号重新注册不代表原账号。"
                               "无法找回原账号时请查看购买帮助。"));
            addButton(QStringLiteral("前往账号与安全"), "outlined", true, [this] { open(QStringLiteral("/mine/security")); });
        }
    }

    // A platform notice takes the primary button's place, and the follow-ups below are rendered in
    // both cases. renderFollowUp() relies on this when it decides which buttons would be
    // duplicates.
    if (const auto notice = membershipApplePlatformNotice(controller.state().platform, true))
        addNotice(notice->title, notice->body);
    else
        renderPrimaryButton(controller, operationId);

    renderFollowUp(controller, orderId);

    addText(QStringLiteral("恢复不会新建购买。查询失败或归属尚未确认不代表没有购买记录；请勿重复付款。"));
    addButton(QStringLiteral("返回会员中心"), "text", true, [this] { openCenter(); });
    addRow(QStringLiteral("购买记录与进度"), std::nullopt, [this] { open(QStringLiteral("/membership/orders")); });
    // The order id goes along only while an Apple purchase is pending and the id is not empty. It
    // is percent-encoded so that it stays one parameter: an id of "A&1" becomes "A%261" and is not
    // split at the ampersand.
    QString help = QStringLiteral("/membership/help");
    if (controller.availability().hasPendingApplePurchase() && orderId && !orderId->isEmpty())
        help += QStringLiteral("?order_id=") + QString::fromUtf8(QUrl::toPercentEncoding(*orderId));
    addRow(QStringLiteral("没有找到？查看购买帮助"), std::nullopt, [this, help] { open(help); });
}

// Ends at the first case that fits: the notice about a journalled registration, the card for a
// running re-verification, the card that offers one, or else the general read feedback. A read
// error rules out the first case, so the notice cannot hide the error.
void RestorePurchasesPage::renderReadFeedback(MembershipPurchaseController &controller)
{
    const bool waiting = controller.state().refreshing || controller.availability().busy();
    const auto retry = [this] { run(restorePageReread); };
    if (!controller.restore().restoreReadError() && (controller.restore().canRetryRestoreRegistration() || controller.restore().canContinueRestore())) {
        addNotice(controller.restore().canRetryRestoreRegistration() ? QStringLiteral("原恢复登记待重试") : QStringLiteral("原恢复登记已核验"),
            controller.restore().restoreRecoveryMessage().value_or(QStringLiteral("请点击“继续系统恢复”核对本次恢复，不会新建购买。")));
        return;
    }
    // The message comes from the first source that has one: the read error, then the recovery
    // message, then the coordinator's own message, which counts only while the store has something
    // unresolved.
    std::optional<QString> message = controller.restore().restoreReadErrorMessage();
    if (!message)
        message = controller.restore().restoreRecoveryMessage();
    if (!message && controller.coordinator().store().hasUnresolved())
        message = controller.coordinator().state().message;

    // The running state is tested beside the permission, so the card stays up even if
    // canRecoverRestoreReadAccess() turns false meanwhile. That card has no buttons, so a second
    // verification cannot be started from it.
    if (controller.restore().canRecoverRestoreReadAccess() || controller.state().restoreAccessRecovering) {
        QList<CardLine> lines;
        if (controller.state().restoreAccessRecovering) {
            lines.append({ QStringLiteral("正在重新验证 Apple 账号…"), std::nullopt });
            addCard(lines, false);
            return;
        }
        if (message)
            lines.append({ *message, std::nullopt });
        lines.append({ QStringLiteral("可重新验证 Apple 账号后再查询，系统可能会要求登录。这不会发起购买。"), std::nullopt });
        addCard(lines, false);
        addButton(QStringLiteral("重新验证 Apple 账号"), "filled", true, [this] { fireAndForget(reverify()); });
        addButton(QStringLiteral("重新获取"), "outlined", true, retry);
        return;
    }
    addReadFeedback(waiting, message, retry);
}

// Label and action come from two chains that test the states in matching order, so a change to one
// needs the same change in the other.
void RestorePurchasesPage::renderPrimaryButton(
    MembershipPurchaseController &controller, const std::optional<QString> &operationId)
{
    const PurchaseCoordinator &coordinator = controller.coordinator();
    const bool waiting = controller.state().refreshing || controller.availability().busy();
    // The order is the priority. A restore that is already journalled comes before an unresolved
    // payment, and starting a new restore is considered only when neither is left open.
    QString label;
    if (waiting)
        label = QStringLiteral("正在核对恢复状态");
    else if (controller.restore().canRetryRestoreRegistration())
        label = QStringLiteral("重试恢复登记");
    else if (controller.restore().canContinueRestore())
        label = QStringLiteral("继续系统恢复");
    else if (controller.availability().hasPendingRestore())
        label = QStringLiteral("核对原恢复结果");
    else if (coordinator.store().hasUnresolved())
        label = coordinator.store().hasKnownCancellation() ? QStringLiteral("同步取消结果") : QStringLiteral("核对支付结果");
    else if (controller.state().signedIn)
        label = !(coordinator.store().recoveryReady() && controller.state().catalogCurrent) ? QStringLiteral("恢复条件待核对")
            : controller.restore().canRestore()                                         ? QStringLiteral("恢复已购权益")
                                                                              : QStringLiteral("恢复功能尚未接入");
    else
        label = QStringLiteral("请先登录 MaroVane 账号");

    std::function<void()> action;
    // The empty branch leaves action unset, which disables the button while a read or another
    // operation is running.
    if (waiting) {
    } else if (controller.restore().canRetryRestoreRegistration() && operationId) {
        // The id is captured by value and names the operation this render saw. The controller
        // reference is not captured, since it may be gone at the press; the work uses the one that
        // run() passes in.
        action = [this, id = *operationId] {
            run([id](MembershipPurchaseController &held) { return held.restore().retryRestoreRegistration(id); });
        };
    } else if (controller.restore().canContinueRestore() && operationId) {
        action = [this, id = *operationId] {
            run([id](MembershipPurchaseController &held) { return held.restore().continueRestore(id); });
        };
    } else if (controller.availability().hasPendingRestore()) {
        action = [this] { run(restorePageReread); };
    } else if (coordinator.store().hasUnresolved()) {
        // Decided now and carried into the press: true checks the payment result, false queries
        // the original order.
        const bool check = controller.availability().canCheckPaymentResult();
        action = [this, check] {
            run([check](MembershipPurchaseController &held) {
                return check ? held.actions().checkPaymentResult() : held.original().queryOriginal();
            });
        };
    } else if (controller.restore().canRestore()) {
        action = [this] { run([](MembershipPurchaseController &held) { return held.restore().restore(); }); };
    }
    // Read before the move. Inside the call, the order in which arguments are evaluated is not
    // fixed, so action could already be emptied when it is tested.
    const bool enabled = bool(action);
    addButton(label, "filled", enabled, std::move(action));
}

// Adds the second-rank actions for whatever is still open. A pending restore gets at most its
// re-read button; everything after that concerns an unresolved purchase.
void RestorePurchasesPage::renderFollowUp(MembershipPurchaseController &controller, const std::optional<QString> &orderId)
{
    const bool ios = controller.state().platform == MembershipPlatform::ios;
    const PurchaseCoordinator &coordinator = controller.coordinator();
    const bool busy = controller.availability().busy();
    const bool pendingRestore = controller.availability().hasPendingRestore();
    // Avoids two buttons for one read. On iOS with a pending restore that can be neither retried
    // nor continued, the primary button is already the re-read, so this is skipped and the next
    // test returns. Elsewhere the primary button is replaced or does something else, so the
    // re-read is offered here.
    if (pendingRestore && (!ios || controller.restore().canRetryRestoreRegistration() || controller.restore().canContinueRestore())) {
        addButton(QStringLiteral("核对原恢复结果"), "outlined", !busy, [this] { run(restorePageReread); });
        return;
    }
    if (pendingRestore || !coordinator.store().hasUnresolved())
        return;
    if (!ios)
        addButton(QStringLiteral("核对支付结果"), "outlined", !busy, [this] { run(restorePageReread); });
    if (controller.availability().hasPendingApplePurchase())
        addNotice(QStringLiteral("Apple 购买请求待确认"),
            QStringLiteral("Apple 已收到购买请求，仍需系统完成确认。未查到交易不代表请求被拒绝或取消，请勿再次付款。若审批已被拒绝但"
                           "状态未更新，请保留原单并查看购买帮助。"));
    // Retrying is held back while a cancellation still needs synchronizing. The stage changes only
    // the label; both labels lead to the same retryOriginal() call.
    if (ios && controller.availability().canRetryOriginal() && !controller.availability().cancellationNeedsSynchronization()) {
        const bool preparing = coordinator.state().record && coordinator.state().record->stage == QLatin1String("launch_preparing");
        addButton(preparing ? QStringLiteral("重试支付准备") : QStringLiteral("重试订单确认"), "outlined", !busy,
            [this] { run([](MembershipPurchaseController &held) { return held.actions().retryOriginal(); }); });
    }
    // Without a usable order id the general progress page is opened, so no path is built around an
    // empty id.
    const QString progress = orderId && !orderId->isEmpty() ? AppRoutes::membershipProgressPath(*orderId)
                                                            : QStringLiteral("/membership/purchase-progress");
    addRow(QStringLiteral("查看原购买进度"), std::nullopt, [this, progress] { open(progress); });
}

// Runs detached, with nobody awaiting it, so it must cope with the page being deleted or given
// another controller while the dialog is open. After that wait it uses only its locals, not
// members of this.
QCoro::Task<void> RestorePurchasesPage::reverify()
{
    const std::shared_ptr<MembershipPurchaseController> controller = this->controller();
    if (!controller || !lifecycle() || !lifecycle()->isVisibleNow() || !controller->restore().canRecoverRestoreReadAccess())
        co_return;
    QPointer<RestorePurchasesPage> self(this);
    // Weak, because stillCurrent is later handed to the controller's own call, and a strong
    // capture would make that check an owner of the controller.
    const std::weak_ptr<MembershipPurchaseController> noted = controller;
    // Noted before the dialog opens, so an answer given under another epoch can be told apart.
    const qint64 epoch = controller->coordinator().state().privateEpoch;
    const QPointer<NuvoAlertDialog> dialog(new NuvoAlertDialog(this));
    dialog->setObjectName(QStringLiteral("membership-restore-reverify"));
    dialog->setTitle(QStringLiteral("重新验证 Apple 账号"));
    dialog->setMessage(QStringLiteral("系统可能会要求验证 Apple 账号。完成后只更新当前订单或恢复信息，不会发起新的购买。"));
    dialog->addAction(QStringLiteral("暂不验证"), NuvoAlertDialog::kCancelled);
    dialog->addAction(QStringLiteral("重新验证"), NuvoAlertDialog::kConfirmed);
    auto choosing = dialog->choose();
    const auto answer = co_await std::move(choosing);
    // Still this page, shown, at the same private epoch and on the same controller, before and during the call.
    const auto stillCurrent = [self, noted, epoch] {
        const auto held = noted.lock();
        return self && held && self->controller() == held && self->lifecycle() && self->lifecycle()->isVisibleNow()
            && held->coordinator().state().privateEpoch == epoch;
    };
    // Anything but a clear confirmation ends here. With epoch 4 when the dialog opened and 5 at
    // the answer, stillCurrent() is false and even a confirmation does nothing.
    if (answer != NuvoAlertDialog::kConfirmed || !stillCurrent())
        co_return;
    // The strong reference lives across the await and keeps the controller alive until the
    // recovery has returned.
    const std::shared_ptr<MembershipPurchaseController> held = noted.lock();
    co_await held->restore().recoverRestoreReadAccess(stillCurrent);
}
