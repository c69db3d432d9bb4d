// The purchase controller's actions that send or resolve a purchase: the new purchase with its command, the
// continuation of the original order, the action message and when it clears itself, retry and result check, the
// new purchase after a closed unpaid order, adoption, re-reading and reconciling one order, and order observation.
#include "viewmodels/membership/membership_purchase_controller.h"

#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_purchase_repository.h"

#include <QPointer>

namespace {

Json actionLegalVersions(const MembershipTextMap &versions)
{
    Json map = Json::object();
    for (const auto &[key, value] : versions)
        map[key.toStdString()] = value.toStdString();
    return map;
}

} // namespace

Json MembershipPurchaseController::purchasePayload(const PurchaseQuote &quote) const
{
    Json payload { { "quote_id", quote.quoteId.toStdString() }, { "product_id", quote.productId.toStdString() },
        { "channel", MembershipPurchaseWire::channelWire(quote.channel).toStdString() }, { "catalog_revision", quote.catalogRevision.toStdString() },
        { "legal_versions", actionLegalVersions(quote.legalVersions) } };
    if (m_platform == MembershipPlatform::ios && m_catalog && m_catalog->purchaseIntentPolicy == QLatin1String(kFixedWindowIntentPolicy)
        && m_catalog->transactionLinkSupported)
        payload["intent_policy"] = kFixedWindowIntentPolicy;
    return payload;
}

MembershipPurchaseActionResult MembershipPurchaseController::purchaseNotStarted(std::optional<QString> message)
{
    if (current() && message) {
        m_actionMessage = message;
        m_actionOperationId.reset();
        changed();
    }
    return MembershipPurchaseActionResult { false, current() ? message : std::nullopt, std::nullopt };
}

MembershipPurchaseActionResult MembershipPurchaseController::interruptedPurchaseAction() const
{
    return MembershipPurchaseActionResult { false, current() ? message() : std::nullopt, std::nullopt };
}

MembershipPurchaseActionResult MembershipPurchaseController::purchaseActionResult(const QString &operationId) const
{
    const PurchaseCoordinatorState &s = original();
    const bool ours = s.record && s.record->command.operationId() == operationId;
    MembershipPurchaseActionResult result;
    result.started = ours
        && (s.record->unresolved() || s.phase == PurchaseFlowPhase::delivered
            || s.phase == PurchaseFlowPhase::awaitingVerification);
    result.message = current() ? message() : std::nullopt;
    if (ours)
        result.attemptOutcome = m_coordinator->lastAttemptOutcome();
    return result;
}

QCoro::Task<std::optional<MembershipPurchaseActionResult>> MembershipPurchaseController::preparePurchaseAction(
    qint64 epoch, const std::function<bool()> &isCurrent, const char *viewChanged)
{
    if (!current() || busy() || m_refreshing)
        co_return purchaseNotStarted();
    const QPointer<MembershipPurchaseController> self(this);
    m_actionMessage.reset();
    const bool prepared = co_await prepareNewPurchase();
    if (!self)
        co_return MembershipPurchaseActionResult {};
    if (!isCurrentPrivateEpoch(epoch))
        co_return interruptedPurchaseAction();
    if (!prepared)
        co_return purchaseNotStarted(m_purchaseMessage);
    (void)co_await readPurchaseMembership();
    if (!self)
        co_return MembershipPurchaseActionResult {};
    if (!isCurrentPrivateEpoch(epoch))
        co_return interruptedPurchaseAction();
    if (!isCurrent || !isCurrent())
        co_return purchaseNotStarted(QString::fromUtf8(viewChanged));
    co_return std::nullopt;
}

QCoro::Task<MembershipPurchaseActionResult> MembershipPurchaseController::purchase(std::function<bool()> isCurrent)
{
    const QPointer<MembershipPurchaseController> self(this);
    const qint64 epoch = privateEpoch();
    if (std::optional<MembershipPurchaseActionResult> stopped
        = co_await preparePurchaseAction(epoch, isCurrent, "展示价格已变化或尚未核实，请重新核对价格并确认"))
        co_return *stopped;
    if (!self)
        co_return MembershipPurchaseActionResult {};
    if (!current() || !canPurchase())
        co_return purchaseNotStarted(purchaseUnavailableReason());
    const QString operationId = m_newOperationId();
    m_purchaseDisplayEnvironment = m_purchaseMembership->displayEnvironment;
    m_purchaseOperationId = operationId;
    co_await m_coordinator->purchase(PurchaseCommand(operationId, purchasePayload(*m_quote)));
    if (!self)
        co_return MembershipPurchaseActionResult {};
    if (isCurrentPrivateEpoch(epoch) && canReviewOriginal() && m_agreementsAccepted) {
        if (!isCurrent())
            co_return purchaseNotStarted(QStringLiteral("购买确认已变化，本次未发起支付，请核对已有原单"));
        co_await m_coordinator->continueOriginal(isCurrent);
        if (!self)
            co_return MembershipPurchaseActionResult {};
    }
    co_return co_await finishPurchaseAction(operationId, epoch);
}

QCoro::Task<MembershipPurchaseActionResult> MembershipPurchaseController::continueOriginal(std::function<bool()> isCurrent)
{
    const QPointer<MembershipPurchaseController> self(this);
    const qint64 epoch = privateEpoch();
    if (std::optional<MembershipPurchaseActionResult> stopped
        = co_await preparePurchaseAction(epoch, isCurrent, "原购买展示价格已变化或尚未核实，请重新核对原单"))
        co_return *stopped;
    if (!self)
        co_return MembershipPurchaseActionResult {};
    if (!current() || !canReviewOriginal() || !m_agreementsAccepted || !original().record)
        co_return purchaseNotStarted(
            purchaseTermsUnavailableReason().value_or(QStringLiteral("原购买确认信息已变化，请核对原单后重试")));
    const QString operationId = original().record->command.operationId();
    m_purchaseDisplayEnvironment = m_purchaseMembership ? m_purchaseMembership->displayEnvironment : std::nullopt;
    m_purchaseOperationId = operationId;
    co_await m_coordinator->continueOriginal(isCurrent);
    if (!self)
        co_return MembershipPurchaseActionResult {};
    co_return co_await finishPurchaseAction(operationId, epoch);
}

void MembershipPurchaseController::keepPurchaseActionMessage(const std::optional<QString> &kept, const QString &operationId, bool unknown)
{
    m_actionMessage = kept;
    m_actionOperationId = unknown ? std::optional(operationId) : std::nullopt;
}

QCoro::Task<MembershipPurchaseActionResult> MembershipPurchaseController::finishPurchaseAction(QString operationId, qint64 epoch)
{
    if (!isCurrentPrivateEpoch(epoch))
        co_return interruptedPurchaseAction();
    const QPointer<MembershipPurchaseController> self(this);
    const std::optional<QString> kept = original().message;
    const bool unknown = original().pendingOperationId == operationId;
    if (current()) {
        keepPurchaseActionMessage(kept, operationId, unknown);
        // The follow-up reads only bring the screen up to date; their failures stay with the coordinator and the
        // read errors the screen shows.
        try {
            co_await recoverOriginal();
            if (self && current())
                co_await refreshAfterTransaction();
        } catch (...) {
        }
    }
    if (!self)
        co_return MembershipPurchaseActionResult {};
    if (!isCurrentPrivateEpoch(epoch))
        co_return interruptedPurchaseAction();
    if (!isMembershipAccessDenial(membershipReadError())) {
        keepPurchaseActionMessage(kept, operationId, unknown);
        clearResolvedPurchaseActionMessage();
    }
    changed();
    co_return purchaseActionResult(operationId);
}

void MembershipPurchaseController::clearResolvedPurchaseActionMessage()
{
    if (m_actionMessage && m_actionOperationId && purchaseActionResolved(*m_actionOperationId)) {
        m_actionMessage.reset();
        m_actionOperationId.reset();
    }
}

bool MembershipPurchaseController::purchaseActionResolved(const QString &operationId) const
{
    const PurchaseCoordinatorState &s = original();
    if (!s.record || s.record->command.operationId() != operationId)
        return false;
    if (!s.record->orderId)
        return s.record->stage == QLatin1String(PurchaseJournalStage::kTerminal) && s.phase == PurchaseFlowPhase::stopped;
    return s.orderFresh && s.order && s.order->orderId == *s.record->orderId
        && (s.order->verification == VerificationState::verified || s.phase == PurchaseFlowPhase::stopped);
}

QCoro::Task<void> MembershipPurchaseController::retryOriginal()
{
    if (!current() || busy() || !m_coordinator->canRetryOriginal())
        co_return;
    m_actionMessage.reset();
    changed();
    co_await m_coordinator->retryOriginal();
}

QCoro::Task<void> MembershipPurchaseController::checkPaymentResult()
{
    if (!canCheckPaymentResult())
        co_return;
    const QPointer<MembershipPurchaseController> self(this);
    const qint64 epoch = privateEpoch();
    m_actionMessage.reset();
    changed();
    if (m_coordinator->hasKnownCancellation() && m_coordinator->canRetryOriginal())
        co_await m_coordinator->retryOriginal();
    else if (m_coordinator->canRefreshPendingPurchase())
        co_await m_coordinator->refreshPendingPurchase();
    else
        co_await m_coordinator->queryOriginal();
    if (self && isCurrentPrivateEpoch(epoch))
        co_await refreshAfterTransaction();
}

QCoro::Task<bool> MembershipPurchaseController::prepareRepurchase()
{
    const PurchaseCoordinatorState &before = original();
    if (!current() || busy() || m_refreshing || !before.order
        || before.order->purchaseState() != MembershipOrderState::closedUnpaid || m_coordinator->hasUnresolved())
        co_return false;
    const QPointer<MembershipPurchaseController> self(this);
    const qint64 epoch = privateEpoch();
    const QString orderId = before.order->orderId;
    const std::optional<QString> operationId
        = before.record ? std::optional(before.record->command.operationId()) : std::nullopt;
    const auto recordOperation = [this]() -> std::optional<QString> {
        const std::optional<PurchaseJournalRecord> &record = original().record;
        return record ? std::optional(record->command.operationId()) : std::nullopt;
    };
    const auto sameOrder = [this, &orderId] { return original().order && original().order->orderId == orderId; };
    clearConfirmation();
    co_await m_coordinator->refreshOrder(orderId);
    if (!self || !isCurrentPrivateEpoch(epoch) || !original().orderFresh || !sameOrder()
        || original().order->purchaseState() != MembershipOrderState::closedUnpaid || m_coordinator->hasUnresolved()
        || recordOperation() != operationId)
        co_return false;
    co_await refreshForPurchase();
    if (!self || !isCurrentPrivateEpoch(epoch) || recordOperation() != operationId || !sameOrder())
        co_return false;
    clearConfirmation();
    const bool answer = canStartNewPurchaseAfterClosed();
    if (answer)
        m_repurchaseOrderId = orderId;
    changed();
    co_return answer;
}

QCoro::Task<bool> MembershipPurchaseController::adoptOriginalOrder(MembershipPurchaseOrder order)
{
    if (!current() || !m_signedIn || m_platform != MembershipPlatform::ios || busy() || m_refreshing)
        co_return false;
    const QPointer<MembershipPurchaseController> self(this);
    const qint64 epoch = privateEpoch();
    m_actionMessage.reset();
    clearConfirmation();
    const bool adopted = co_await m_coordinator->adoptOriginalOrder(order.orderId);
    if (!self || !isCurrentPrivateEpoch(epoch) || !adopted || !original().order)
        co_return false;
    m_selectedCycle = original().order->productId;
    m_selectedChannel = original().order->channel;
    changed();
    co_return true;
}

QCoro::Task<void> MembershipPurchaseController::refreshOrder(QString orderId)
{
    if (current() && m_signedIn && ownsOrderDisplay(orderId))
        co_await m_coordinator->refreshOrder(std::move(orderId));
}

QCoro::Task<void> MembershipPurchaseController::reconcileOrder(QString orderId)
{
    if (!current() || busy() || !m_signedIn)
        co_return;
    const QPointer<MembershipPurchaseController> self(this);
    const qint64 epoch = privateEpoch();
    const QString notReconcilable = QStringLiteral("原单核验通道尚未接入，可继续刷新订单状态");
    m_actionRunning = true;
    m_purchaseMessage.reset();
    changed();
    try {
        if (!ownsOrderDisplay(orderId)) {
            auto reading = m_repository->loadOrder(orderId);
            const MembershipPurchaseOrder read = co_await std::move(reading);
            if (self && isCurrentPrivateEpoch(epoch) && read.orderId == orderId) {
                if (!read.canReconcile) {
                    m_purchaseMessage = notReconcilable;
                } else {
                    auto sending = m_repository->reconcileOrder(orderId, PurchaseCommand(m_newOperationId(), Json::object()));
                    (void)co_await std::move(sending);
                }
            }
        } else {
            co_await m_coordinator->refreshOrder(orderId);
            const auto heldFresh = [&] {
                return self && isCurrentPrivateEpoch(epoch) && original().orderFresh && original().order
                    && original().order->orderId == orderId;
            };
            if (heldFresh()) {
                if (!original().order->canReconcile) {
                    co_await refresh();
                    if (self && isCurrentPrivateEpoch(epoch))
                        m_purchaseMessage = notReconcilable;
                } else {
                    auto sending = m_repository->reconcileOrder(orderId, PurchaseCommand(m_newOperationId(), Json::object()));
                    (void)co_await std::move(sending);
                    if (self && isCurrentPrivateEpoch(epoch)) {
                        co_await m_coordinator->refreshOrder(orderId);
                        if (self && isCurrentPrivateEpoch(epoch))
                            co_await refresh();
                    }
                }
            }
        }
    } catch (...) {
        if (self && isCurrentPrivateEpoch(epoch))
            m_purchaseMessage = membershipPurchaseErrorText(std::current_exception(), "原单核验结果未知，请刷新原单");
    }
    if (!self)
        co_return;
    m_actionRunning = false;
    changed();
}

std::optional<quint64> MembershipPurchaseController::startObserving(const QString &orderId, std::function<bool()> isVisible)
{
    if (!m_signedIn || !current() || !ownsOrderDisplay(orderId))
        return std::nullopt;
    const QPointer<MembershipPurchaseController> self(this);
    const quint64 token = m_coordinator->startObserving(orderId, [self, orderId, isVisible = std::move(isVisible)] {
        return self && self->ownsOrderDisplay(orderId) && isVisible && isVisible();
    });
    schedulePaymentCountdown();
    return token;
}

void MembershipPurchaseController::stopObserving(std::optional<quint64> token)
{
    m_coordinator->stopObserving(token);
    schedulePaymentCountdown();
}
