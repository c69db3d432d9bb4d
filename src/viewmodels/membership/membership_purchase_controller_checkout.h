#pragma once

#include "viewmodels/membership/membership_purchase_controller_context.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>


// The purchase controller's checkout preparation: plan and agreement, the confirmation the checkout screen captures
// and when it stops being current, and the one purchase check at a time (preflight, refresh for purchase,
// subscription sync, quote), on its own or for a captured confirmation.
class MembershipPurchaseControllerCheckout final {
public:
    // What the checkout asks of the reads.
    struct Links {
        std::function<QCoro::Task<void>()> refreshForPurchase;
        // The eligibility read and the refresh in flight, if any.
        std::function<std::optional<Completer<bool>>()> purchaseMembershipRead;
        std::function<std::optional<Completer<void>>()> refreshRun;
    };

    // preflight is the module's last check before a new purchase; none lets every purchase be prepared.
    MembershipPurchaseControllerCheckout(
        MembershipPurchaseControllerContext &context, std::function<QCoro::Task<bool>()> preflight);

    void setLinks(Links links) { m_links = std::move(links); }

    void selectPlan(const QString &code);
    void setAgreements(bool accepted);
    std::shared_ptr<MembershipCheckoutConfirmation> captureCheckoutConfirmation(
        const QString &displayCatalogRevision, const MembershipMoney &displayPrice);
    void releaseCheckoutConfirmation(const std::shared_ptr<MembershipCheckoutConfirmation> &confirmation);
    [[nodiscard]] bool isCheckoutConfirmationCurrent(
        const std::shared_ptr<MembershipCheckoutConfirmation> &confirmation) const;
    void invalidateDisplayConfirmation();
    [[nodiscard]] QCoro::Task<void> checkPurchase();
    [[nodiscard]] QCoro::Task<void> prepareConfirmedCheckout(
        std::shared_ptr<MembershipCheckoutConfirmation> confirmation, std::function<bool()> isCurrent);

    // The preflight a new purchase passes first: false, with the message set, when new purchases are not ready.
    QCoro::Task<bool> prepareNewPurchase();
    // Asks the platform to synchronise the subscription, then reads eligibility anew.
    QCoro::Task<bool> syncSubscriptionForPurchase(
        qint64 epoch, std::shared_ptr<MembershipCheckoutConfirmation> confirmation = {});

private:
    [[nodiscard]] bool confirmationHolds(const std::shared_ptr<MembershipCheckoutConfirmation> &confirmation,
        const std::function<bool()> &isCurrent) const;
    QCoro::Task<void> checkPurchaseWith(
        std::shared_ptr<MembershipCheckoutConfirmation> confirmation = {}, std::function<bool()> isCurrent = {});
    QCoro::Task<void> quoteWith(
        std::shared_ptr<MembershipCheckoutConfirmation> confirmation = {}, std::function<bool()> isCurrent = {});

    MembershipPurchaseControllerContext &m_context;
    Links m_links;
    std::function<QCoro::Task<bool>()> m_preflight;
    std::optional<Completer<void>> m_checkPurchaseRun;
    quint64 m_checkPurchaseRunId = 0;
};
