#pragma once

#include "services/payment/purchase_section.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// The order reads of the purchase engine: one order read (the windowed read for a windowed original), the phase
// it shows, its mirror in the journal when it is the journal's own order, and its message.
class PurchaseOrdersSection final : public PurchaseSection {
public:
    // What an order read asks of the observation.
    struct Links {
        // A good read arrived: the observed order's transition timer is set anew.
        std::function<void()> orderRead = [] {};
        // The read was denied: the observation stops.
        std::function<void()> readDenied = [] {};
    };

    explicit PurchaseOrdersSection(PurchaseStore &store);

    void setLinks(Links links) { m_links = std::move(links); }

    // Re-reads one order; skipped while another action or query runs. A failure shows as the phase error.
    [[nodiscard]] QCoro::Task<void> refreshOrder(QString orderId);
    // One read of the order inside another step: its failure reaches the caller.
    [[nodiscard]] QCoro::Task<void> readOrder(QString orderId);

private:
    QCoro::Task<void> mirrorOrder(MembershipPurchaseOrder order);
    void showOrderMessage(const MembershipPurchaseOrder &order);

    Links m_links;
};
