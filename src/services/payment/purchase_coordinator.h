#pragma once

#include "services/payment/purchase_store.h"

#include <memory>

class Clock;
class PurchaseLaunchSection;
class PurchaseObservationSection;
class PurchaseOrdersSection;
class PurchaseOriginalSection;
class PurchaseRestoreSection;

// The purchase engine of one signed-in session: its one store and the sections that run over it, each an
// operation of its own (the original purchase and its queries, the launch, the order reads, the observations,
// restore and management). A section knows no other: what one needs of another goes through its links, which the
// coordinator sets in purchase_coordinator_links.cpp, the one place where the order of the engine's steps is
// written. Screens read the store's snapshot.
class PurchaseCoordinator final {
public:
    using Dependencies = PurchaseStore::Dependencies;

    PurchaseCoordinator(Dependencies dependencies, Clock &clock);
    ~PurchaseCoordinator();
    PurchaseCoordinator(const PurchaseCoordinator &) = delete;
    PurchaseCoordinator &operator=(const PurchaseCoordinator &) = delete;

    [[nodiscard]] PurchaseStore &store() const { return *m_store; }
    // What the store last published.
    [[nodiscard]] const PurchaseSnapshot &state() const { return m_store->state(); }
    [[nodiscard]] const PurchaseChannelAdapter &adapter() const { return m_store->adapter(); }

    // The sections.
    [[nodiscard]] PurchaseOriginalSection &original() const { return *m_original; }
    [[nodiscard]] PurchaseLaunchSection &launch() const { return *m_launch; }
    [[nodiscard]] PurchaseOrdersSection &orders() const { return *m_orders; }
    [[nodiscard]] PurchaseObservationSection &observation() const { return *m_observation; }
    [[nodiscard]] PurchaseRestoreSection &restore() const { return *m_restore; }

    // Forgets every private purchase fact of the session (after an access denial): every step in flight becomes
    // stale, the observation stops, and the next action reads the journal again. The journal itself is kept.
    void hidePrivateState();
    void dispose();

private:
    // Hands each section its links: what one section asks for is done here, by the next section.
    void linkSections();

    // The store first: every section holds it.
    std::unique_ptr<PurchaseStore> m_store;
    std::unique_ptr<PurchaseOrdersSection> m_orders;
    std::unique_ptr<PurchaseObservationSection> m_observation;
    std::unique_ptr<PurchaseOriginalSection> m_original;
    std::unique_ptr<PurchaseLaunchSection> m_launch;
    std::unique_ptr<PurchaseRestoreSection> m_restore;
};
