#pragma once

#include "viewmodels/membership/membership_purchase_controller_context.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>


// The purchase controller's original purchase: its query with the purchase authority check it may need, the
// transaction sync it starts for the original order and the read that sync repeats, the refresh after a
// transaction event, and the reaction to newly readable legal revisions.
class MembershipPurchaseControllerOriginal final {
public:
    // What the original asks of the reads and the checkout.
    struct Links {
        std::function<QCoro::Task<void>()> recoverOriginal;
        std::function<QCoro::Task<void>(bool recover, bool afterEvent, bool readCatalog)> refreshWith;
        std::function<QCoro::Task<bool>()> readPurchaseMembership;
        // The refresh in flight, if any, and a catalog read in its next pass.
        std::function<std::optional<Completer<void>>()> refreshRun;
        std::function<void()> requestCatalogRead;
        std::function<QCoro::Task<bool>(qint64 epoch)> syncSubscriptionForPurchase;
    };

    explicit MembershipPurchaseControllerOriginal(MembershipPurchaseControllerContext &context);

    void setLinks(Links links) { m_links = std::move(links); }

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
    Links m_links;
    std::optional<Completer<void>> m_originalSyncWait;
    quint64 m_originalSyncWaitRun = 0;
};
