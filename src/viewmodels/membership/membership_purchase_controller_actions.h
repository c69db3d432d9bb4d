#pragma once

#include "viewmodels/membership/membership_purchase_controller_context.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class MembershipPurchaseControllerAvailability;
class MembershipPurchaseControllerCheckout;
class MembershipPurchaseControllerObservation;
class MembershipPurchaseControllerOriginal;
class MembershipPurchaseControllerReads;

// The purchase controller's actions that send or resolve a purchase: a new purchase with its command, the
// continuation of the original order, the action message and when it clears itself, retry and the payment result
// check, a new purchase after a closed unpaid order, adoption, re-reading and reconciling one order, observing it,
// and the platform's subscription management.
class MembershipPurchaseControllerActions final {
public:
    MembershipPurchaseControllerActions(MembershipPurchaseControllerContext &context,
        const MembershipPurchaseControllerAvailability &availability,
        MembershipPurchaseControllerObservation &observation, MembershipPurchaseControllerReads &reads,
        MembershipPurchaseControllerCheckout &checkout, MembershipPurchaseControllerOriginal &original,
        std::function<QString()> newOperationId);

    [[nodiscard]] QCoro::Task<MembershipPurchaseActionResult> purchase(std::function<bool()> isCurrent);
    [[nodiscard]] QCoro::Task<MembershipPurchaseActionResult> continueOriginal(std::function<bool()> isCurrent);
    [[nodiscard]] QCoro::Task<void> retryOriginal();
    [[nodiscard]] QCoro::Task<void> checkPaymentResult();
    [[nodiscard]] QCoro::Task<bool> prepareRepurchase();
    [[nodiscard]] QCoro::Task<bool> adoptOriginalOrder(MembershipPurchaseOrder order);
    [[nodiscard]] QCoro::Task<void> refreshOrder(QString orderId);
    [[nodiscard]] QCoro::Task<void> reconcileOrder(QString orderId);
    std::optional<quint64> startObserving(const QString &orderId, std::function<bool()> isVisible);
    void stopObserving(std::optional<quint64> token = std::nullopt);
    [[nodiscard]] QCoro::Task<void> manage();
    // Drops the action message once the operation it speaks of is resolved.
    void clearResolvedPurchaseActionMessage();
    [[nodiscard]] Json purchasePayload(const PurchaseQuote &quote) const;

private:
    // The steps a purchase and a continuation share before they send: a result when they stop, none to go on.
    QCoro::Task<std::optional<MembershipPurchaseActionResult>> preparePurchaseAction(
        qint64 epoch, const std::function<bool()> &isCurrent, const char *viewChanged);
    MembershipPurchaseActionResult purchaseNotStarted(std::optional<QString> message = std::nullopt);
    [[nodiscard]] MembershipPurchaseActionResult interruptedPurchaseAction() const;
    [[nodiscard]] MembershipPurchaseActionResult purchaseActionResult(const QString &operationId) const;
    QCoro::Task<MembershipPurchaseActionResult> finishPurchaseAction(QString operationId, qint64 epoch);
    void keepPurchaseActionMessage(const std::optional<QString> &kept, const QString &operationId, bool unknown);
    [[nodiscard]] bool purchaseActionResolved(const QString &operationId) const;

    MembershipPurchaseControllerContext &m_context;
    const MembershipPurchaseControllerAvailability &m_availability;
    MembershipPurchaseControllerObservation &m_observation;
    MembershipPurchaseControllerReads &m_reads;
    MembershipPurchaseControllerCheckout &m_checkout;
    MembershipPurchaseControllerOriginal &m_original;
    std::function<QString()> m_newOperationId;
};
