/*
 * Maps a server order, and where needed the journal record of the launch in hand, to the phase
 * shown, a key for its next transition and the stage to store. The functions keep no state and
 * write nothing, so acting on a result is left to the caller.
 */
#include "services/payment/purchase_flow.h"

#include "utils/client_error.h"

namespace {

// A record in one of these stages keeps it when a non-terminal order is read, unless
// mirrorOrderStage finds the attempt resolved and the order reopened.
bool isLaunchHoldingStage(const QString &stage)
{
    return stage == QLatin1String("launch_requested") || stage == QLatin1String("launch_preparing")
        || stage == QLatin1String(PurchaseJournalStage::kCancellationPending);
}

} // namespace

PurchaseFlowPhase purchaseFlowPhaseFor(const MembershipPurchaseOrder &order)
{
    switch (order.progress()) {
    case OrderProgress::delivered:
        return PurchaseFlowPhase::delivered;
    case OrderProgress::stopped:
    case OrderProgress::revoked:
        return PurchaseFlowPhase::stopped;
    case OrderProgress::paymentUnknown:
    case OrderProgress::quarantined:
        return PurchaseFlowPhase::unknown;
    case OrderProgress::paidPendingDelivery:
    case OrderProgress::trialPendingDelivery:
        return PurchaseFlowPhase::awaitingVerification;
    case OrderProgress::awaitingPayment:
        break;
    }
    // Awaiting payment is the one progress value that needs the stage as well.
    return order.stage == QLatin1String("ready_to_launch") ? PurchaseFlowPhase::readyToLaunch
                                                            : PurchaseFlowPhase::awaitingVerification;
}

std::optional<QString> purchaseOrderTransitionKey(const MembershipPurchaseOrder &order)
{
    if (!order.nextTransitionAt)
        return std::nullopt;
    // Server time is part of the key, so a later read of the same transition gives a different
    // key.
    return order.orderId + u'|' + order.serverTime.toIsoUtc() + u'|' + order.nextTransitionAt->toIsoUtc();
}

PurchaseOrderMirror mirrorOrderStage(const PurchaseJournalRecord &record, const MembershipPurchaseOrder &order, bool windowedOriginal)
{
    // Tested before terminal(), because a terminal order would otherwise replace launch_requested
    // and settle an outcome that is still open.
    if (windowedOriginal && record.stage == QLatin1String(PurchaseJournalStage::kLaunchRequested) && record.attemptId
        && order.verification == VerificationState::closed && order.resolvedAttemptId != record.attemptId)
        return { record.stage, true };
    if (!isLaunchHoldingStage(record.stage) || order.terminal())
        return { order.stage, false };
    // The server resolved the attempt in hand and opened the order again.
    const bool reopened = record.stage != QLatin1String(PurchaseJournalStage::kCancellationPending) && record.attemptId
        && order.resolvedAttemptId == record.attemptId && order.canContinue && order.stage == QLatin1String("ready_to_launch");
    // With attempt "a1" in launch_requested, an order that resolved "a1", can continue and is
    // ready_to_launch reopens the launch; one that resolved "a0" leaves launch_requested. A
    // pending cancellation is not reopened here.
    return { reopened ? QStringLiteral("ready_to_launch") : record.stage, false };
}

std::exception_ptr purchaseStateError(const char *what)
{
    return std::make_exception_ptr(
        ClientError(ClientError::Domain::Membership, ClientError::Kind::State, QString::fromLatin1(what), false));
}
