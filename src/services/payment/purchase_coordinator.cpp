/*
 * Builds the one store first, because every section keeps a reference to it, then links the
 * sections and starts listening; teardown disposes the store before the observation.
 */
#include "services/payment/purchase_coordinator.h"

#include "services/payment/purchase_launch_section.h"
#include "services/payment/purchase_observation_section.h"
#include "services/payment/purchase_orders_section.h"
#include "services/payment/purchase_original_section.h"
#include "services/payment/purchase_restore_section.h"

PurchaseCoordinator::PurchaseCoordinator(Dependencies dependencies, Clock &clock)
    : m_store(std::make_unique<PurchaseStore>(std::move(dependencies), clock))
    , m_orders(std::make_unique<PurchaseOrdersSection>(*m_store))
    , m_observation(std::make_unique<PurchaseObservationSection>(*m_store))
    , m_original(std::make_unique<PurchaseOriginalSection>(*m_store))
    , m_launch(std::make_unique<PurchaseLaunchSection>(*m_store))
    , m_restore(std::make_unique<PurchaseRestoreSection>(*m_store))
{
    linkSections();
    // The section answers observations through its links, so they must be set before the channel
    // can report.
    m_observation->listenToChannel();
}

PurchaseCoordinator::~PurchaseCoordinator()
{
    dispose();
}

void PurchaseCoordinator::dispose()
{
    // An explicit dispose is followed by the destructor's; the second stops here.
    if (m_store->isDisposed())
        return;
    m_store->dispose();
    m_observation->dispose();
}
