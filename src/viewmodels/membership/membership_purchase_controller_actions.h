#pragma once

#include "viewmodels/membership/membership_purchase_controller_context.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>


// The purchase controller's actions that send or resolve a purchase: a new purchase with its command, the
// continuation of the original order, the action message and when it clears itself, retry and the payment result
// check, a new purchase after a closed unpaid order, adoption, re-reading and reconciling one order, observing it,
// and the platform's subscription management.
class MembershipPurchaseControllerActions final {
public:
    // What an action asks of the other sections.
    struct Links {
        // An order is observed or no longer: the payment countdown follows.
        std::function<void()> schedulePaymentCountdown = [] {};
        std::function<QCoro::Task<bool>()> readPurchaseMembership;
        std::function<QCoro::Task<void>()> recoverOriginal;
        std::function<QCoro::Task<void>()> refresh;
        std::function<QCoro::Task<void>()> refreshForPurchase;
        // The preflight a new purchase passes first (the checkout's).
        std::function<QCoro::Task<bool>()> prepareNewPurchase;
        // The re-read after a transaction (the original's).
        std::function<QCoro::Task<void>()> refreshAfterTransaction;
    };

    MembershipPurchaseControllerActions(
        MembershipPurchaseControllerContext &context, std::function<QString()> newOperationId);

    void setLinks(Links links) { m_links = std::move(links); }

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
    Links m_links;
    std::function<QString()> m_newOperationId;
};
