// The purchase controller's restore operations: the gates, the read error and texts the restore screen shows, and
// the actions that register, continue, retry and re-read a restore and re-verify the platform account. Every action
// needs the ios platform; on this desktop build the gates are false while the texts still describe the journal.
#include "viewmodels/membership/membership_purchase_controller.h"

#include "api/client/api_exception.h"
#include "api/payment/apple_environment_proof_loader.h"
#include "services/payment/purchase_channel.h"

#include <QPointer>

namespace {

bool restoreRecordKind(const std::optional<PurchaseJournalRecord> &record)
{
    return record && purchasePayloadText(record->command.payload(), "kind", QStringLiteral("restore_apple"));
}

// A failure the server marks as one of the platform's app-transaction proof.
bool appTransactionProofFailure(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        const std::optional<Json> &data = failure.data();
        return data && purchasePayloadText(*data, "stage", QStringLiteral("app_transaction_proof"));
    } catch (...) {
    }
    return false;
}

} // namespace

bool MembershipPurchaseController::hasPendingRestore() const
{
    return m_coordinator->hasUnresolved() && restoreRecordKind(original().record);
}

bool MembershipPurchaseController::canRestore() const
{
    return m_signedIn && m_coordinator->recoveryReady() && !busy() && !m_coordinator->hasUnresolved()
        && m_platform == MembershipPlatform::ios && m_catalog && m_catalog->restoreEnabled
        && m_coordinator->adapter().supportsRestore();
}

bool MembershipPurchaseController::canContinueRestore() const
{
    return m_signedIn && m_platform == MembershipPlatform::ios && !busy() && !m_refreshing && m_catalogCurrent && m_catalog
        && m_catalog->restoreEnabled && m_coordinator->canContinueRestore();
}

bool MembershipPurchaseController::canRetryRestoreRegistration() const
{
    return current() && m_signedIn && m_platform == MembershipPlatform::ios && !busy() && !m_refreshing
        && hasPendingRestore() && original().restoreRecoveryReason == RestoreRecoveryReason::operationNotFound
        && m_coordinator->canRetryOriginal();
}

bool MembershipPurchaseController::canRecoverRestoreReadAccess() const
{
    return current() && m_signedIn && m_platform == MembershipPlatform::ios && !busy() && !m_refreshing
        && !membershipLoading() && m_environmentProofLoader && appTransactionProofFailure(restoreReadError());
}

std::exception_ptr MembershipPurchaseController::restoreResourceReadError() const
{
    const PurchaseCoordinatorState &s = original();
    if (s.queryError)
        return s.queryError;
    const std::optional<QString> orderId = s.record ? s.record->orderId : (s.order ? std::optional(s.order->orderId) : std::nullopt);
    if (s.orderReadId && s.orderReadId == orderId && s.orderReadError)
        return s.orderReadError;
    if (m_catalogError)
        return m_catalogError;
    return membershipReadError();
}

std::exception_ptr MembershipPurchaseController::restoreReadError() const
{
    if (!current())
        return nullptr;
    const std::optional<PurchaseJournalRecord> &record = original().record;
    if (m_restoreAccessError && m_restoreAccessOperationId && record
        && *m_restoreAccessOperationId == record->command.operationId())
        return m_restoreAccessError;
    return restoreResourceReadError();
}

std::optional<QString> MembershipPurchaseController::restoreReadErrorMessage() const
{
    const std::exception_ptr error = restoreReadError();
    if (!error)
        return std::nullopt;
    return membershipPurchaseErrorText(error, "恢复所需信息暂时无法读取，请重试");
}

std::optional<QString> MembershipPurchaseController::restoreRecoveryMessage() const
{
    const PurchaseCoordinatorState &s = original();
    if (s.restoreRecoveryReason == RestoreRecoveryReason::permissionDenied)
        return QStringLiteral("当前账号无法读取原购买记录，请重新核对账号与访问权限");
    if (hasPendingRestore()) {
        if (m_catalogError)
            return membershipPurchaseErrorText(m_catalogError, "商品信息暂时无法读取，请重试");
        return s.message;
    }
    if (restoreRecordKind(s.record) && s.record->stage == QLatin1String(PurchaseJournalStage::kTerminal)
        && s.phase == PurchaseFlowPhase::stopped && !s.restoreResult)
        return QStringLiteral("恢复请求已被拒绝，请查看最新条件");
    return std::nullopt;
}

std::optional<QString> MembershipPurchaseController::restoreResultMessage() const
{
    const PurchaseCoordinatorState &s = original();
    if (!s.restoreResult)
        return std::nullopt;
    switch (s.restoreResult->outcome()) {
    case RestoreOutcome::processing:
        return QStringLiteral("暂时无法确认本次恢复结果，请核对原恢复操作。没有查到记录不代表原付款已取消。");
    case RestoreOutcome::restored:
        return QStringLiteral("已核对到可用的会员权益，请在会员中心查看有效期。");
    case RestoreOutcome::expired:
        return QStringLiteral("已找到购买记录，请查看会员有效期。恢复不会延长原有效期。");
    case RestoreOutcome::noPurchases:
        return QStringLiteral("本次暂未发现可恢复的购买，请确认是否使用原购买 Apple 账号。没有查到记录不代表原付款已取消。");
    case RestoreOutcome::conflict:
        return QStringLiteral("这笔购买与当前 CoBo 账号不匹配，请核对原购买账号。购买归属不会转移到当前账号。");
    case RestoreOutcome::partial:
        return QStringLiteral("已完成部分购买记录核对，其余记录仍需处理。请查看结果与购买记录，勿重复付款。");
    case RestoreOutcome::failed:
        if (s.restoreRecoveryReason == RestoreRecoveryReason::registrationFailed)
            return QStringLiteral("恢复登记失败，请查看购买帮助；本次未继续系统恢复。");
        return QStringLiteral("本次恢复未成功，暂时无法核验恢复结果，请查看购买帮助；未发起新的购买。");
    }
    return std::nullopt;
}

QCoro::Task<void> MembershipPurchaseController::restore()
{
    if (!current() || !canRestore())
        co_return;
    const QPointer<MembershipPurchaseController> self(this);
    const qint64 epoch = privateEpoch();
    m_actionMessage.reset();
    changed();
    co_await m_coordinator->restore();
    if (self && isCurrentPrivateEpoch(epoch))
        co_await refreshAfterRestore();
}

QCoro::Task<void> MembershipPurchaseController::continueRestore(QString operationId)
{
    if (!current() || !canContinueRestore() || !original().record || original().record->command.operationId() != operationId)
        co_return;
    const QPointer<MembershipPurchaseController> self(this);
    const qint64 epoch = privateEpoch();
    m_actionMessage.reset();
    changed();
    co_await m_coordinator->continueRestore();
    if (self && isCurrentPrivateEpoch(epoch))
        co_await refreshAfterRestore();
}

QCoro::Task<void> MembershipPurchaseController::retryRestoreRegistration(QString operationId)
{
    if (!canRetryRestoreRegistration() || !original().record || original().record->command.operationId() != operationId)
        co_return;
    const QPointer<MembershipPurchaseController> self(this);
    const qint64 epoch = privateEpoch();
    m_actionMessage.reset();
    changed();
    co_await m_coordinator->retryOriginal();
    if (!self || !isCurrentPrivateEpoch(epoch))
        co_return;
    const std::optional<PurchaseJournalRecord> &record = original().record;
    if (record && record->command.operationId() == operationId && record->stage == QLatin1String(PurchaseJournalStage::kTerminal))
        co_await refreshAfterRestore();
}

QCoro::Task<void> MembershipPurchaseController::refreshAfterRestore()
{
    const std::optional<PurchaseJournalRecord> &record = original().record;
    const bool settled = record
        && (record->stage == QLatin1String("restore_enumerated") || record->stage == QLatin1String(PurchaseJournalStage::kTerminal));
    return refreshWith(!settled, true);
}

QCoro::Task<void> MembershipPurchaseController::refreshRestoreStatus()
{
    if (m_restoreAccessRecovering)
        return []() -> QCoro::Task<void> { co_return; }();
    return rereadRestoreStatus();
}

QCoro::Task<void> MembershipPurchaseController::rereadRestoreStatus(std::function<bool()> isCurrent, bool readOnlyOriginal)
{
    const QPointer<MembershipPurchaseController> self(this);
    co_await queryOriginalWith(false, isCurrent, true, readOnlyOriginal);
    if (!self || !current() || (isCurrent && !isCurrent()) || restoreResourceReadError())
        co_return;
    m_restoreAccessError = nullptr;
    m_restoreAccessOperationId.reset();
    changed();
}

QCoro::Task<void> MembershipPurchaseController::recoverRestoreReadAccess(std::function<bool()> isCurrent)
{
    if (!canRecoverRestoreReadAccess() || (isCurrent && !isCurrent()))
        co_return;
    const QPointer<MembershipPurchaseController> self(this);
    const qint64 epoch = privateEpoch();
    const std::optional<QString> operationId
        = original().record ? std::optional(original().record->command.operationId()) : std::nullopt;
    const auto stillCurrent = [self, epoch, operationId, isCurrent] {
        if (!self || !self->isCurrentPrivateEpoch(epoch))
            return false;
        const std::optional<PurchaseJournalRecord> &record = self->original().record;
        if ((record ? std::optional(record->command.operationId()) : std::nullopt) != operationId)
            return false;
        return !isCurrent || isCurrent();
    };
    m_restoreAccessRecovering = true;
    ++m_purchaseReadGeneration;
    m_purchaseMembershipVerified = false;
    clearConfirmation();
    std::exception_ptr escaping;
    try {
        if (stillCurrent()) {
            const std::shared_ptr<AppleEnvironmentProofLoader> loader = m_environmentProofLoader;
            std::exception_ptr failure;
            try {
                (void)co_await loader->refresh();
                if (stillCurrent()) {
                    m_restoreAccessError = nullptr;
                    m_restoreAccessOperationId.reset();
                    co_await rereadRestoreStatus(stillCurrent, true);
                }
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure && stillCurrent()) {
                m_restoreAccessError = failure;
                m_restoreAccessOperationId = operationId;
            }
        }
    } catch (...) {
        escaping = std::current_exception();
    }
    if (!self)
        co_return;
    m_restoreAccessRecovering = false;
    changed();
    if (escaping)
        std::rethrow_exception(escaping);
}
