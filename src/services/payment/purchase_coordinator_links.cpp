// The sections of the purchase engine know only the store; whatever one of them needs of another runs through
// here, so that the order of the engine's steps is written in one place: the original operation reads orders,
// carries a known cancellation through the launch and hands a restore's query and retry to the restore; a launch
// that cannot continue is a query of the original; every good order read sets the observation's transition timer
// and a denied one stops it; the observation's reads go back to the original and the orders; and hiding private
// state clears the store, stops the observation and publishes once.
#include "services/payment/purchase_coordinator.h"

#include "services/payment/purchase_launch_section.h"
#include "services/payment/purchase_observation_section.h"
#include "services/payment/purchase_orders_section.h"
#include "services/payment/purchase_original_section.h"
#include "services/payment/purchase_restore_section.h"

void PurchaseCoordinator::linkSections()
{
    PurchaseOrdersSection &orders = *m_orders;
    PurchaseObservationSection &observation = *m_observation;
    PurchaseOriginalSection &original = *m_original;
    PurchaseLaunchSection &launch = *m_launch;
    PurchaseRestoreSection &restore = *m_restore;

    PurchaseOrdersSection::Links read;
    read.orderRead = [&observation] { observation.scheduleOrderTransition(); };
    read.readDenied = [&observation] { observation.stopObserving(); };
    orders.setLinks(std::move(read));

    PurchaseObservationSection::Links observed;
    observed.recover = [&original] { return original.recover(); };
    observed.refreshOrder = [&orders](QString orderId) { return orders.refreshOrder(std::move(orderId)); };
    observation.setLinks(std::move(observed));

    PurchaseOriginalSection::Links held;
    held.readOrder = [&orders](QString orderId) { return orders.readOrder(std::move(orderId)); };
    held.completeKnownCancellation = [&launch] { return launch.completeKnownCancellation(); };
    held.persistKnownCancellation
        = [&launch](PurchaseJournalRecord record) { return launch.persistKnownCancellation(std::move(record)); };
    held.queryRestoreOriginal = [&restore](qint64 epoch) { return restore.queryRestoreOriginal(epoch); };
    held.retryRestoreRegistration = [&restore](qint64 epoch) { return restore.retryRestoreRegistration(epoch); };
    held.showRestoreQueryFailure = [&restore](std::exception_ptr error) { restore.showRestoreQueryFailure(std::move(error)); };
    held.showRestoreRetryFailure = [&restore](std::exception_ptr error) { restore.showRestoreRetryFailure(std::move(error)); };
    held.hidePrivateState = [this] { hidePrivateState(); };
    original.setLinks(std::move(held));

    PurchaseLaunchSection::Links launching;
    launching.queryOriginal = [&original] { return original.queryOriginal(); };
    launching.readOrder = [&orders](QString orderId) { return orders.readOrder(std::move(orderId)); };
    launch.setLinks(std::move(launching));

    PurchaseRestoreSection::Links restoring;
    restoring.recover = [&original] { return original.recover(); };
    restoring.queryHeldOriginal = [&original] { return original.queryHeldOriginal(); };
    restoring.hidePrivateState = [this] { hidePrivateState(); };
    restore.setLinks(std::move(restoring));
}

void PurchaseCoordinator::hidePrivateState()
{
    m_store->forgetPrivateFacts();
    m_observation->stopObserving();
    m_store->publish();
}
