#pragma once

#include "viewmodels/membership/membership_purchase_controller_context.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class MembershipPurchaseControllerAvailability;
class MembershipPurchaseControllerCheckout;
class MembershipPurchaseControllerReads;

// The purchase controller's original purchase: its query with the purchase authority check it may need, the
// transaction sync it starts for the original order and the read that sync repeats, the refresh after a
// transaction event, and the reaction to newly readable legal revisions.
class MembershipPurchaseControllerOriginal final {
public:
    MembershipPurchaseControllerOriginal(MembershipPurchaseControllerContext &context,
        const MembershipPurchaseControllerAvailability &availability, MembershipPurchaseControllerReads &reads,
        MembershipPurchaseControllerCheckout &checkout);

    [[nodiscard]] QCoro::Task<void> queryOriginal();
    QCoro::Task<void> queryOriginalWith(bool checkPurchaseAuthority = true, std::function<bool()> isCurrent = {},
        bool readCatalog = false, bool readOnlyOriginal = false);
    [[nodiscard]] QCoro::Task<void> refreshAfterTransaction();
    void startOriginalSync(bool explicitStart = false);
    // The read the transaction sync repeats: true when the original order needs no further read.
    QCoro::Task<bool> syncOriginalRead(QString orderId, std::function<bool()> isCurrent);
    void updateReadablePurchaseLegalVersions(const MembershipTextMap &versions);

private:
    [[nodiscard]] bool readyOriginalForAuthorityCheck() const;

    MembershipPurchaseControllerContext &m_context;
    const MembershipPurchaseControllerAvailability &m_availability;
    MembershipPurchaseControllerReads &m_reads;
    MembershipPurchaseControllerCheckout &m_checkout;
    std::optional<Completer<void>> m_originalSyncWait;
    quint64 m_originalSyncWaitRun = 0;
};
