// Where the original operation hands over to the restore steps and to the hiding of private state. Until
// those steps are built, a restore original is only dispatched here and the hiding forgets nothing: each
// function below is the one place the restore and hiding steps take over.
#include "services/payment/purchase_coordinator.h"

void PurchaseCoordinator::hideAfterAccessDenial()
{
}

void PurchaseCoordinator::forgetRestoreProgress()
{
    m_s.restoreRecoveryReason.reset();
    m_s.restoreResult.reset();
}

QCoro::Task<void> PurchaseCoordinator::queryRestoreOriginal(qint64 epoch)
{
    (void)epoch;
    co_return;
}

QCoro::Task<void> PurchaseCoordinator::retryRestoreRegistration(qint64 epoch)
{
    (void)epoch;
    co_return;
}

void PurchaseCoordinator::showRestoreQueryFailure(std::exception_ptr failure)
{
    (void)failure;
    m_s.phase = PurchaseFlowPhase::unknown;
    m_s.restoreResult.reset();
}

void PurchaseCoordinator::showRestoreRetryFailure(std::exception_ptr failure)
{
    (void)failure;
    m_s.phase = PurchaseFlowPhase::unknown;
    m_s.restoreResult.reset();
}
