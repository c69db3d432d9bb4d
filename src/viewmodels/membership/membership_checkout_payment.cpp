// The checkout's payment runs and existing-order handling: money may move only while everything the user
// confirmed (account, plan, channel, agreement, quote or original order, display price) is provably unchanged, and
// any doubt ends in a dialog that sends the user to the existing order instead of paying twice.

#include "viewmodels/membership/membership_checkout_page_state.h"

#include "constants/routes/app_routes.h"
#include "services/payment/purchase_coordinator.h"
#include "viewmodels/membership/membership_checkout_dialogs.h"
#include "viewmodels/membership/membership_checkout_preflight.h"
#include "viewmodels/membership/membership_display_catalog_store.h"
#include "viewmodels/membership/membership_purchase_controller.h"

#include <QPointer>

namespace {

using Action = MembershipCheckoutDialogAction;

constexpr QStringView kPaymentChanged = u"购买信息已变化，请重新核对后再确认";
constexpr QStringView kPaymentReconfirm = u"请重新确认购买";

MembershipCheckoutDialog paymentDialog(QString title, std::optional<QString> text, QString primary = QStringLiteral("我知道了"),
    Action primaryAction = Action::none, std::optional<QString> secondary = std::nullopt)
{
    return { std::move(title), text.value_or(QString()), std::move(primary), primaryAction, std::move(secondary), Action::none };
}

bool sameQuote(const std::optional<PurchaseQuote> &a, const std::optional<PurchaseQuote> &b)
{
    return a && b && a->quoteId == b->quoteId && a->expiresAt == b->expiresAt && a->productId == b->productId
        && a->catalogRevision == b->catalogRevision && a->price == b->price && a->channel == b->channel;
}

bool sameConfirmedOrder(const std::optional<MembershipPurchaseOrder> &a, const std::optional<MembershipPurchaseOrder> &b)
{
    return a && b && a->confirmationPrice && b->confirmationPrice && a->orderId == b->orderId && a->intentId == b->intentId
        && a->productId == b->productId && a->channel == b->channel && a->confirmationRevision == b->confirmationRevision
        && a->confirmationCatalogRevision == b->confirmationCatalogRevision && a->confirmationPrice == b->confirmationPrice;
}

// The key of the purchase a dialog belongs to.
QString purchaseKey(const MembershipPurchaseController &controller)
{
    const PurchaseCoordinatorState &state = controller.coordinator().state();
    const std::optional<PurchaseJournalRecord> &record = state.record;
    return QStringList { record ? record->command.operationId() : QString(), record ? record->intentId.value_or(QString()) : QString(),
        record ? record->attemptId.value_or(QString()) : QString(), state.order ? state.order->orderId : QString() }
        .join(u'|');
}

} // namespace

SessionIdentity MembershipCheckoutPageState::identityNow() const
{
    return m_identity ? m_identity() : SessionIdentity {};
}

bool MembershipCheckoutPageState::frozen() const
{
    return m_working && m_snapshot && m_controller && m_snapshot->controller == m_controller.get()
        && m_snapshot->epoch == m_controller->coordinator().state().privateEpoch && m_snapshot->identity == identityNow();
}

void MembershipCheckoutPageState::setWorking(bool working, QString label)
{
    m_working = working;
    if (!label.isEmpty())
        m_workingLabel = std::move(label);
    if (!working)
        m_snapshot.reset();
    changed();
}

bool MembershipCheckoutPageState::requiresRecovery() const
{
    return m_controller && m_controller->coordinator().hasUnresolved()
        && (!m_controller->canReviewOriginal() || !displayReadyForOriginal());
}

bool MembershipCheckoutPageState::existingOrderMode() const
{
    if (!m_controller)
        return false;
    if (requiresRecovery())
        return true;
    const PurchaseCoordinatorState &coordinator = m_controller->coordinator().state();
    const std::optional<QString> recordOrder = coordinator.record ? coordinator.record->orderId : std::nullopt;
    const std::optional<QString> heldOrder = coordinator.order ? std::optional(coordinator.order->orderId) : std::nullopt;
    return m_controller->purchaseState() == MembershipOrderState::closedUnpaid && recordOrder == heldOrder;
}

std::optional<QString> MembershipCheckoutPageState::termsReason() const
{
    return isIos() && m_controller ? m_controller->purchaseTermsUnavailableReason() : std::nullopt;
}

bool MembershipCheckoutPageState::mainActionEnabled() const
{
    if (!isIos() || m_working || pageRefreshing() || m_controller->refreshing() || m_controller->busy()
        || (m_store && m_store->state().loading))
        return false;
    if (existingOrderMode())
        return true;
    if (termsReason())
        return false;
    if (m_controller->coordinator().hasUnresolved())
        return m_controller->canReviewOriginal() && displayReadyForOriginal();
    return m_controller->canCheckPurchase();
}

QString MembershipCheckoutPageState::mainLabel() const
{
    if (m_working)
        return m_workingLabel;
    if (pageRefreshing() || m_controller->refreshing() || m_controller->busy() || (m_store && m_store->state().loading))
        return QStringLiteral("正在核对购买信息");
    if (existingOrderMode())
        return membershipExistingActionLabel(MembershipCheckoutOrderFacts::of(*m_controller));
    if (m_controller->coordinator().hasUnresolved())
        return QStringLiteral("继续原单付款");
    return QStringLiteral("确认订阅");
}

QCoro::Task<void> MembershipCheckoutPageState::runMainAction()
{
    if (!mainActionEnabled())
        co_return;
    if (existingOrderMode()) {
        if (m_controller->purchaseState() == MembershipOrderState::closedUnpaid && !m_controller->coordinator().hasUnresolved())
            (void)co_await showExistingOrder();
        else
            co_await checkExistingOrder();
        co_return;
    }
    if (!m_controller->agreementsAccepted()) {
        (void)co_await showPaymentDialog(paymentDialog(
            QStringLiteral("请先阅读协议"), QStringLiteral("请先阅读并同意会员协议、购买说明与隐私政策，再继续购买。")));
        co_return;
    }
    co_await pay(m_controller->coordinator().hasUnresolved());
}

QCoro::Task<bool> MembershipCheckoutPageState::showPaymentDialog(MembershipCheckoutDialog dialog)
{
    const std::shared_ptr<MembershipPurchaseController> controller = m_controller;
    if (dialog.text.isEmpty() && controller)
        dialog.text = controller->message().value_or(QString());
    if (!controller || !ownsVisibleRoute() || dialog.text.trimmed().isEmpty() || !m_presentDialog)
        co_return false;
    if (m_dialogOpen)
        co_return true;
    QPointer<MembershipCheckoutPageState> self(this);
    const SessionIdentity identity = identityNow();
    const qint64 epoch = controller->coordinator().state().privateEpoch;
    const QString key = purchaseKey(*controller);
    m_dialogOpen = true;
    std::optional<QString> answer;
    try {
        const auto presentDialog = m_presentDialog;
        answer = co_await presentDialog(dialog);
    } catch (...) {
        if (self)
            m_dialogOpen = false;
        throw;
    }
    if (!self)
        co_return true;
    m_dialogOpen = false;
    if (!answer || !ownsVisibleRoute() || controller != m_controller || !(identityNow() == identity)
        || controller->coordinator().state().privateEpoch != epoch || purchaseKey(*controller) != key)
        co_return true;
    const int action = static_cast<int>(*answer == QLatin1String("primary") ? dialog.primary : dialog.secondary);
    co_await runDialogAction(action);
    co_return true;
}

QCoro::Task<void> MembershipCheckoutPageState::refreshForCheckout()
{
    const std::shared_ptr<MembershipPurchaseController> controller = m_controller;
    const std::shared_ptr<MembershipDisplayCatalogStore> store = m_store;
    QCoro::Task<void> prices = store->refresh();
    QCoro::Task<void> reads = controller->refreshForPurchase();
    co_await std::move(prices);
    co_await std::move(reads);
}

QCoro::Task<void> MembershipCheckoutPageState::runDialogAction(int chosen)
{
    switch (static_cast<Action>(chosen)) {
    case Action::none:
        co_return;
    case Action::openRestore:
        if (m_open)
            m_open(QStringLiteral("/membership/restore"));
        co_return;
    case Action::openCenter:
        if (m_open)
            m_open(QStringLiteral("/membership"));
        co_return;
    case Action::openOrders:
        if (m_open)
            m_open(QStringLiteral("/membership/orders"));
        co_return;
    case Action::openProgress:
        openOriginalProgress();
        co_return;
    case Action::checkOrder:
        co_await checkExistingOrder();
        co_return;
    case Action::repurchase:
        co_await repurchase();
        co_return;
    case Action::refreshPrices:
        co_await refreshPrices();
        co_return;
    case Action::refreshForCheckout:
        co_await refreshForCheckout();
        co_return;
    }
}

void MembershipCheckoutPageState::openOriginalProgress()
{
    if (!ownsVisibleRoute() || !m_open || !m_controller)
        return;
    const std::optional<PurchaseJournalRecord> &record = m_controller->coordinator().state().record;
    m_open(record && record->orderId ? AppRoutes::membershipProgressPath(*record->orderId)
                                     : QStringLiteral("/membership/purchase-progress"));
}

QCoro::Task<void> MembershipCheckoutPageState::repurchase()
{
    const std::shared_ptr<MembershipPurchaseController> controller = m_controller;
    QPointer<MembershipCheckoutPageState> self(this);
    const bool ready = co_await controller->prepareRepurchase();
    if (!self)
        co_return;
    if (ready) {
        if (ownsVisibleRoute())
            co_await refreshPrices();
        co_return;
    }
    (void)co_await showPaymentDialog(paymentDialog(QStringLiteral("当前暂时无法购买"),
        controller->purchaseUnavailableReason().value_or(QStringLiteral("购买条件尚未核对完成，请先更新购买信息后再试。"))));
}

QCoro::Task<bool> MembershipCheckoutPageState::showExistingOrder()
{
    if (!m_controller)
        co_return false;
    co_return co_await showPaymentDialog(membershipExistingOrderDialog(MembershipCheckoutOrderFacts::of(*m_controller)));
}

QCoro::Task<void> MembershipCheckoutPageState::checkExistingOrder()
{
    const std::shared_ptr<MembershipPurchaseController> controller = m_controller;
    if (!controller || m_working || !ownsVisibleRoute())
        co_return;
    if (controller->hasPendingRestore()) {
        (void)co_await showExistingOrder();
        co_return;
    }
    QPointer<MembershipCheckoutPageState> self(this);
    const SessionIdentity identity = identityNow();
    const qint64 epoch = controller->coordinator().state().privateEpoch;
    const std::optional<MembershipOrderState> state = controller->purchaseState();
    setWorking(true,
        controller->coordinator().hasKnownCancellation() ? QStringLiteral("正在同步取消结果")
            : state == MembershipOrderState::entitlementProcessing || state == MembershipOrderState::succeeded
            ? QStringLiteral("正在核对开通结果")
            : QStringLiteral("正在核对支付结果"));
    const auto stillOwned = [&] {
        return self && ownsVisibleRoute() && controller == m_controller && identityNow() == identity
            && controller->coordinator().state().privateEpoch == epoch;
    };
    std::exception_ptr failure;
    bool show = false;
    try {
        const std::optional<PurchaseJournalRecord> &record = controller->coordinator().state().record;
        const QString stage = record ? record->stage : QString();
        if (state == MembershipOrderState::closedUnpaid && !controller->coordinator().hasUnresolved()) {
            const std::optional<MembershipPurchaseOrder> &order = controller->coordinator().state().order;
            if (order)
                co_await controller->coordinator().refreshOrder(order->orderId);
            if (stillOwned()) {
                co_await controller->refreshForPurchase();
                show = stillOwned();
            }
        } else {
            if (controller->canRetryOriginal() && (stage == QLatin1String("intent_creating") || stage == QLatin1String("launch_preparing")))
                co_await controller->retryOriginal();
            else
                co_await controller->checkPaymentResult();
            show = stillOwned();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        setWorking(false);
    if (failure)
        std::rethrow_exception(failure);
    if (show && self)
        (void)co_await showExistingOrder();
}

QCoro::Task<void> MembershipCheckoutPageState::pay(bool continuing)
{
    const std::shared_ptr<MembershipPurchaseController> controller = m_controller;
    const std::shared_ptr<MembershipDisplayCatalogStore> store = m_store;
    if (m_working || !controller || !store || controller->platform() != MembershipPlatform::ios)
        co_return;
    QPointer<MembershipCheckoutPageState> self(this);
    const QString selectedPlan = controller->selectedCycle();
    std::shared_ptr<MembershipCheckoutConfirmation> confirmation;
    if (!continuing) {
        const MembershipDisplayCatalogState &shown = store->state();
        const std::optional<MembershipMoney> price = shown.catalog ? shown.catalog->priceFor(selectedPlan) : std::nullopt;
        if (price && !shown.error && !shown.loading)
            confirmation = controller->captureCheckoutConfirmation(shown.catalog->catalogRevision, *price);
    }
    if ((!continuing && !confirmation)
        || (continuing && (!controller->canContinueOriginal() || !displayReadyForOriginal()))) {
        (void)co_await showPaymentDialog(paymentDialog(kPaymentReconfirm.toString(), kPaymentChanged.toString()));
        co_return;
    }

    // The context of this run.
    const SessionIdentity identity = identityNow();
    const qint64 epoch = controller->coordinator().state().privateEpoch;
    auto quote = std::make_shared<std::optional<PurchaseQuote>>(controller->quote());
    const std::optional<MembershipPurchaseOrder> order = controller->coordinator().state().order;
    const std::optional<PurchaseJournalRecord> &record = controller->coordinator().state().record;
    const std::optional<QString> operationId = record ? std::optional(record->command.operationId()) : std::nullopt;
    const PaymentChannel channel = controller->selectedChannel();
    const QString checkedPlan = continuing && order ? order->productId : selectedPlan;
    const std::optional<MembershipCheckoutPriceSignature> signature = priceSignature(checkedPlan);
    auto matching = std::make_shared<bool>(true);
    auto released = std::make_shared<bool>(false);

    setWorking(true, QStringLiteral("正在核对购买信息"));
    m_planApplied = controller.get();
    m_snapshot = std::make_shared<Snapshot>(
        Snapshot { epoch, identity, controller.get(), continuing ? order : std::nullopt, continuing ? std::nullopt : *quote });
    changed();
    QMetaObject::Connection watch;
    if (!continuing) {
        watch = connect(store.get(), &StateHolderBase::stateChanged, this, [this, store, checkedPlan, signature, matching] {
            if (priceSignature(checkedPlan) != signature || store->state().error)
                *matching = false;
        });
    }
    auto release = [controller, confirmation, released, watch]() mutable {
        if (*released)
            return;
        *released = true;
        QObject::disconnect(watch);
        if (confirmation)
            controller->releaseCheckoutConfirmation(confirmation);
    };
    const auto ownsContext = [this, self, controller, store, identity, epoch] {
        return self && ownsVisibleRoute() && controller == m_controller && store == m_store && identityNow() == identity
            && controller->coordinator().state().privateEpoch == epoch;
    };
    const auto checkoutStillCurrent = [this, controller, store, ownsContext, checkedPlan, signature, matching, confirmation] {
        *matching = *matching && ownsContext() && priceSignature(checkedPlan) == signature && !store->state().error
            && controller->isCheckoutConfirmationCurrent(confirmation);
        return *matching;
    };
    const auto confirmationStillCurrent = [this, controller, ownsContext, selectedPlan, channel, continuing, order, operationId,
                                              checkoutStillCurrent, quote] {
        if (!ownsContext() || controller->selectedCycle() != selectedPlan || controller->selectedChannel() != channel
            || !controller->agreementsAccepted())
            return false;
        if (continuing) {
            const std::optional<PurchaseJournalRecord> &now = controller->coordinator().state().record;
            return sameConfirmedOrder(controller->coordinator().state().order, order)
                && (now ? std::optional(now->command.operationId()) : std::nullopt) == operationId && displayReadyForOriginal();
        }
        return checkoutStillCurrent() && sameQuote(controller->quote(), *quote) && displayReadyForPurchase();
    };

    std::exception_ptr failure;
    std::optional<MembershipCheckoutDialog> finalDialog;
    std::optional<MembershipPurchaseActionResult> result;
    try {
        controller->traceCheckoutStage(QStringLiteral("confirmation_started"));
        bool stop = false;
        if (!continuing && !(controller->canPurchase() && displayReadyForPurchase())) {
            co_await store->refresh();
            if (!ownsContext()) {
                stop = true;
            } else if (!checkoutStillCurrent()) {
                finalDialog = paymentDialog(kPaymentReconfirm.toString(), store->message().value_or(kPaymentChanged.toString()));
                stop = true;
            } else {
                controller->traceCheckoutStage(QStringLiteral("checking_quote"));
                co_await controller->prepareConfirmedCheckout(confirmation, checkoutStillCurrent);
                if (!ownsContext()) {
                    stop = true;
                } else if (checkoutStillCurrent() && controller->canPurchase() && displayReadyForPurchase()) {
                    *quote = controller->quote();
                    if (m_snapshot)
                        m_snapshot->quote = *quote;
                    changed();
                } else {
                    QString text = controller->message().value_or(QString());
                    if (text.isEmpty())
                        text = controller->purchaseUnavailableReason().value_or(kPaymentChanged.toString());
                    finalDialog = paymentDialog(QStringLiteral("暂时无法购买"), text);
                    stop = true;
                }
            }
        }
        if (!stop) {
            controller->traceCheckoutStage(QStringLiteral("checking_apple_product"));
            const std::optional<MembershipMoney> paid
                = continuing ? (order ? order->confirmationPrice : std::nullopt) : (*quote ? (*quote)->price : std::nullopt);
            const std::optional<QString> currency = paid ? std::optional(paid->currency) : std::nullopt;
            const auto preflightCurrent = [controller, confirmationStillCurrent, continuing] {
                return confirmationStillCurrent()
                    && (continuing ? controller->canReviewOriginal() && controller->agreementsAccepted() : controller->canPurchase());
            };
            std::optional<QString> refused = QStringLiteral("Apple 商品价格暂不可用，请稍后重试，本次未发起购买。");
            if (m_preflight) {
                auto checking = m_preflight->check(preflightCurrent, checkedPlan, store);
                refused = co_await std::move(checking);
            }
            if (!ownsContext()) {
                stop = true;
            } else if (refused) {
                const MembershipCheckoutPreflightFeedback feedback
                    = MembershipCheckoutPreflight::feedbackFor(*refused, currency, store->state().error != nullptr);
                using Kind = MembershipCheckoutPreflightFailureKind;
                const bool alone = feedback.kind == Kind::unavailable;
                const QString primary = feedback.kind == Kind::priceMismatch ? QStringLiteral("重新核对价格")
                    : alone                                                  ? QStringLiteral("我知道了")
                                                                             : QStringLiteral("重新核对");
                std::optional<QString> secondary;
                if (feedback.kind == Kind::readUnavailable)
                    secondary = QStringLiteral("我知道了");
                else if (!alone)
                    secondary = QStringLiteral("暂不购买");
                finalDialog = MembershipCheckoutDialog { feedback.title, feedback.text, primary,
                    alone ? Action::none : Action::refreshForCheckout, secondary, Action::none };
                stop = true;
            } else if (!confirmationStillCurrent()) {
                finalDialog = paymentDialog(kPaymentReconfirm.toString(), kPaymentChanged.toString());
                stop = true;
            }
        }
        if (!stop) {
            controller->traceCheckoutStage(QStringLiteral("purchase_requested"));
            if (continuing) {
                auto continuation = controller->continueOriginal(confirmationStillCurrent);
                result = co_await std::move(continuation);
            } else {
                auto buying = controller->purchase(confirmationStillCurrent);
                result = co_await std::move(buying);
            }
            release();
            controller->traceCheckoutStage(QStringLiteral("purchase_result"));
            if (!ownsContext())
                result.reset();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    release();
    if (self)
        setWorking(false);
    if (failure)
        std::rethrow_exception(failure);
    if (!self)
        co_return;
    if (finalDialog) {
        (void)co_await showPaymentDialog(*finalDialog);
        co_return;
    }
    if (!result)
        co_return;
    if (result->attemptOutcome && !controller->coordinator().hasKnownCancellation()
        && controller->purchaseState() == MembershipOrderState::awaitingPayment) {
        const std::optional<std::chrono::milliseconds> remaining = controller->originalPaymentRemaining();
        const QString text = remaining ? QStringLiteral("原订单仍可在剩余 ") + remainingLabel(*remaining)
                + QStringLiteral(" 内继续付款，超过时间需重新购买。")
                                       : QStringLiteral("本次未继续付款，请核对原订单后继续。");
        const QString outcomeTitle = *result->attemptOutcome == PurchaseAttemptOutcome::cancelled
            ? QStringLiteral("本次付款已取消")
            : QStringLiteral("本次未发起付款");
        (void)co_await showPaymentDialog(
            paymentDialog(outcomeTitle, text, QStringLiteral("查看购买确认"), Action::none, QStringLiteral("我知道了")));
        co_return;
    }
    if (controller->coordinator().hasUnresolved() || controller->purchaseState()) {
        (void)co_await showExistingOrder();
        co_return;
    }
    const QString title = membershipPurchaseResultTitle(MembershipCheckoutOrderFacts::of(*controller));
    const std::optional<QString> resultMessage = result->message ? result->message : controller->message();
    const bool shown = co_await showPaymentDialog(paymentDialog(title, resultMessage));
    if (!self || result->started || shown || !ownsContext())
        co_return;
    (void)co_await showPaymentDialog(paymentDialog(
        title, controller->purchaseUnavailableReason().value_or(QStringLiteral("本次购买未发起，请重新核对购买信息后重试"))));
}

bool MembershipCheckoutPageState::canCheckPurchase() const
{
    return m_controller && m_controller->canCheckPurchase();
}

QCoro::Task<void> MembershipCheckoutPageState::checkPurchase()
{
    const std::shared_ptr<MembershipPurchaseController> controller = m_controller;
    if (!controller)
        co_return;
    if (requiresRecovery()) {
        (void)co_await showExistingOrder();
        co_return;
    }
    QPointer<MembershipCheckoutPageState> self(this);
    m_purchaseChecked = true;
    changed();
    co_await refreshPrices();
    if (!self || !ownsVisibleRoute() || controller != m_controller)
        co_return;
    if (requiresRecovery()) {
        (void)co_await showExistingOrder();
        co_return;
    }
    const MembershipDisplayCatalogState &shown = m_store->state();
    if (shown.error || !shown.catalog || !shown.catalog->priceFor(controller->selectedCycle())) {
        (void)co_await showPaymentDialog(paymentDialog(
            QStringLiteral("支付暂未完成"), m_store->message().value_or(QStringLiteral("会员价格暂不可用，请重新获取"))));
        co_return;
    }
    co_await controller->checkPurchase();
    if (!self)
        co_return;
    if (requiresRecovery()) {
        (void)co_await showExistingOrder();
        co_return;
    }
    (void)co_await showPaymentDialog(paymentDialog(QStringLiteral("支付暂未完成"), controller->message()));
}
