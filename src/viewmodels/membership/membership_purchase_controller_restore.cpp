// The purchase controller's restore operations: the gates, the read error and texts the restore screen shows, and
// the actions that register, continue, retry and re-read a restore and re-verify the platform account. Every action
// needs the ios platform; on this desktop build the gates are false while the texts still describe the journal.
#include "viewmodels/membership/membership_purchase_controller_restore.h"

#include "api/client/api_exception.h"
#include "api/payment/apple_environment_proof_loader.h"
#include "services/payment/purchase_channel.h"
#include "services/payment/purchase_original_section.h"
#include "services/payment/purchase_restore_section.h"
#include "services/payment/purchase_store.h"
#include "viewmodels/common/screen_action_runner.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"

namespace {

// A failure the server marks as one of the platform's app-transaction proof.
bool appTransactionProofFailure(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined, so an absent error is answered before the try
    // below.
    if (!error)
        return false;
    try {
        // A stored exception shows its type only when thrown again. An ApiException is judged by
        // its payload, and one without data gives false; any other type is swallowed and also ends
        // in false.
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        const std::optional<Json> &data = failure.data();
        return data && purchasePayloadText(*data, "stage", QStringLiteral("app_transaction_proof"));
    } catch (...) {
    }
    return false;
}

} // namespace

// The context is held by reference and must outlive this object. The links have no default
// targets, so setLinks must run before an action needs them: calling an empty std::function
// throws.
MembershipPurchaseControllerRestore::MembershipPurchaseControllerRestore(
    MembershipPurchaseControllerContext &context, std::shared_ptr<AppleEnvironmentProofLoader> environmentProofLoader)
    : m_context(context)
    , m_environmentProofLoader(std::move(environmentProofLoader))
{
}

// Starting a restore needs a ready store with nothing unresolved, so it can't begin on top of an
// open operation. The catalog pointer is tested before restoreEnabled is read through it. Unlike
// the gate for continuing, this one does not ask for a current catalog or a finished refresh.
bool MembershipPurchaseControllerRestore::canRestore() const
{
    return m_context.signedIn && m_context.coordinator->store().recoveryReady() && !m_context.availability().busy()
        && !m_context.coordinator->store().hasUnresolved() && m_context.platform == MembershipPlatform::ios && m_context.catalog
        && m_context.catalog->restoreEnabled && m_context.coordinator->adapter().supportsRestore();
}

// Continuing picks up an operation the store already holds, so nothing unresolved is required
// here. The catalog must be the current one, and no refresh may be running.
bool MembershipPurchaseControllerRestore::canContinueRestore() const
{
    return m_context.signedIn && m_context.platform == MembershipPlatform::ios && !m_context.availability().busy()
        && !m_context.refreshing && m_context.catalogCurrent && m_context.catalog && m_context.catalog->restoreEnabled
        && m_context.coordinator->store().canContinueRestore();
}

// Registration may be repeated just for operationNotFound on a pending restore; any other recovery
// reason keeps the gate shut.
bool MembershipPurchaseControllerRestore::canRetryRestoreRegistration() const
{
    return m_context.current() && m_context.signedIn && m_context.platform == MembershipPlatform::ios
        && !m_context.availability().busy() && !m_context.refreshing && m_context.availability().hasPendingRestore()
        && m_context.original().restoreRecoveryReason == RestoreRecoveryReason::operationNotFound
        && m_context.coordinator->store().canRetryOriginal();
}

// The gate rests on the error that restoreReadError() reports at this moment, so it closes again
// once that error is cleared or replaced by one of another kind.
bool MembershipPurchaseControllerRestore::canRecoverRestoreReadAccess() const
{
    return m_context.current() && m_context.signedIn && m_context.platform == MembershipPlatform::ios
        && !m_context.availability().busy() && !m_context.refreshing && !m_context.membershipLoading() && m_environmentProofLoader
        && appTransactionProofFailure(restoreReadError());
}

// The first error found wins: the original's query, then the read of its order, then the catalog,
// then the membership. The stored access error is left out on purpose, since rereadRestoreStatus()
// uses this result to decide whether that error may be cleared.
std::exception_ptr MembershipPurchaseControllerRestore::restoreResourceReadError() const
{
    const PurchaseSnapshot &s = m_context.original();
    if (s.queryError)
        return s.queryError;
    const std::optional<QString> orderId = s.record ? s.record->orderId : (s.order ? std::optional(s.order->orderId) : std::nullopt);
    // An order read's error counts just for the order at hand: with the record on order A and the
    // last read on order B, B's error is passed over. The first test is needed because two empty
    // ids would compare equal.
    if (s.orderReadId && s.orderReadId == orderId && s.orderReadError)
        return s.orderReadError;
    if (m_context.catalogError)
        return m_context.catalogError;
    return m_context.membershipReadError();
}

// An access error is tied to the operation it was stored for. If the journal has moved on to
// another operation, the error is ignored and the resource errors are reported instead.
std::exception_ptr MembershipPurchaseControllerRestore::restoreReadError() const
{
    if (!m_context.current())
        return nullptr;
    const std::optional<PurchaseJournalRecord> &record = m_context.original().record;
    if (m_context.restoreAccessError && m_context.restoreAccessOperationId && record
        && *m_context.restoreAccessOperationId == record->command.operationId())
        return m_context.restoreAccessError;
    return restoreResourceReadError();
}

std::optional<QString> MembershipPurchaseControllerRestore::restoreReadErrorMessage() const
{
    const std::exception_ptr error = restoreReadError();
    if (!error)
        return std::nullopt;
    return ScreenActionRunner::messageOf(error, QStringLiteral("恢复所需信息暂时无法读取，请重试"));
}

// The checks run from the most specific cause down: a denied permission hides everything else,
// then a pending restore shows the catalog error ahead of the snapshot's own message.
std::optional<QString> MembershipPurchaseControllerRestore::restoreRecoveryMessage() const
{
    const PurchaseSnapshot &s = m_context.original();
    if (s.restoreRecoveryReason == RestoreRecoveryReason::permissionDenied)
        return QStringLiteral("当前账号无法读取原购买记录，请重新核对账号与访问权限");
    if (m_context.availability().hasPendingRestore()) {
        if (m_context.catalogError)
            return ScreenActionRunner::messageOf(m_context.catalogError, QStringLiteral("商品信息暂时无法读取，请重试"));
        return s.message;
    }
    // A terminal, stopped restore without a result is shown as refused. Once a result exists,
    // restoreResultMessage() supplies the text and this method stays silent.
    if (MembershipPurchaseControllerAvailability::restoreRecord(s.record)
        && s.record->stage == QLatin1String(PurchaseJournalStage::kTerminal) && s.phase == PurchaseFlowPhase::stopped
        && !s.restoreResult)
        return QStringLiteral("恢复请求已被拒绝，请查看最新条件");
    return std::nullopt;
}

std::optional<QString> MembershipPurchaseControllerRestore::restoreResultMessage() const
{
    const PurchaseSnapshot &s = m_context.original();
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
        // A failed outcome has two texts: a failed registration means the system restore was not
        // carried on, while the other text leaves the result unverifiable.
        if (s.restoreRecoveryReason == RestoreRecoveryReason::registrationFailed)
            return QStringLiteral("恢复登记失败，请查看购买帮助；本次未继续系统恢复。");
        return QStringLiteral("本次恢复未成功，暂时无法核验恢复结果，请查看购买帮助；未发起新的购买。");
    }
    return std::nullopt;
}

// The gate is evaluated again here, so a call from a stale button does nothing. The old action
// message is cleared and announced before the wait.
QCoro::Task<void> MembershipPurchaseControllerRestore::restore()
{
    if (!m_context.current() || !canRestore())
        co_return;
    // Both values are taken before the first suspension: while the coroutine waits, the owner may
    // be destroyed or the private epoch may move on. Afterwards the flag must be tested first, as
    // the epoch test already reads through this object.
    const AliveFlag self = m_context.alive.flag();
    const qint64 epoch = m_context.privateEpoch();
    m_context.actionMessage.reset();
    m_context.changed();
    co_await m_context.coordinator->restore().restore();
    if (self && m_context.isCurrentPrivateEpoch(epoch))
        co_await refreshAfterRestore();
}

// The id is taken by value so that it lives in the coroutine frame. It must match the record's
// operation, so a request made for an earlier operation cannot continue a newer one.
// canContinueRestore() does not test current(), hence the separate test.
QCoro::Task<void> MembershipPurchaseControllerRestore::continueRestore(QString operationId)
{
    if (!m_context.current() || !canContinueRestore() || !m_context.original().record
        || m_context.original().record->command.operationId() != operationId)
        co_return;
    const AliveFlag self = m_context.alive.flag();
    const qint64 epoch = m_context.privateEpoch();
    m_context.actionMessage.reset();
    m_context.changed();
    co_await m_context.coordinator->restore().continueRestore();
    if (self && m_context.isCurrentPrivateEpoch(epoch))
        co_await refreshAfterRestore();
}

QCoro::Task<void> MembershipPurchaseControllerRestore::retryRestoreRegistration(QString operationId)
{
    if (!canRetryRestoreRegistration() || !m_context.original().record
        || m_context.original().record->command.operationId() != operationId)
        co_return;
    const AliveFlag self = m_context.alive.flag();
    const qint64 epoch = m_context.privateEpoch();
    m_context.actionMessage.reset();
    m_context.changed();
    co_await m_context.coordinator->original().retryOriginal();
    if (!self || !m_context.isCurrentPrivateEpoch(epoch))
        co_return;
    // The record is looked up anew after the wait, since it may have changed or gone. The
    // follow-up refresh runs just when the same operation has reached its terminal stage;
    // otherwise the retry ends here.
    const std::optional<PurchaseJournalRecord> &record = m_context.original().record;
    if (record && record->command.operationId() == operationId && record->stage == QLatin1String(PurchaseJournalStage::kTerminal))
        co_await refreshAfterRestore();
}

// Recovery is asked for unless the journal shows a settled restore. A record at
// "restore_enumerated" gives refreshWith(false, true, false); a missing record or any other
// non-terminal stage gives refreshWith(true, true, false).
QCoro::Task<void> MembershipPurchaseControllerRestore::refreshAfterRestore()
{
    const std::optional<PurchaseJournalRecord> &record = m_context.original().record;
    const bool settled = record
        && (record->stage == QLatin1String("restore_enumerated") || record->stage == QLatin1String(PurchaseJournalStage::kTerminal));
    return m_links.refreshWith(!settled, true, false);
}

QCoro::Task<void> MembershipPurchaseControllerRestore::refreshRestoreStatus()
{
    // A running recovery does its own re-read, so a second one is answered with a task that
    // finishes at once. The lambda captures nothing, so its coroutine does not depend on the
    // temporary closure.
    if (m_context.restoreAccessRecovering)
        return []() -> QCoro::Task<void> { co_return; }();
    return rereadRestoreStatus();
}

QCoro::Task<void> MembershipPurchaseControllerRestore::rereadRestoreStatus(
    std::function<bool()> isCurrent, bool readOnlyOriginal)
{
    const AliveFlag self = m_context.alive.flag();
    // The link is copied into the frame, which keeps the callable and its captures alive while the
    // query is suspended, even if this object goes away.
    const auto queryOriginalWithLink = m_links.queryOriginalWith;
    co_await queryOriginalWithLink(false, isCurrent, true, readOnlyOriginal);
    // The access error survives unless the re-read ended without a resource error. Asking
    // restoreReadError() here would return the stored access error itself and block its own
    // clearing.
    if (!self || !m_context.current() || (isCurrent && !isCurrent()) || restoreResourceReadError())
        co_return;
    m_context.restoreAccessError = nullptr;
    m_context.restoreAccessOperationId.reset();
    m_context.changed();
}

QCoro::Task<void> MembershipPurchaseControllerRestore::recoverRestoreReadAccess(std::function<bool()> isCurrent)
{
    if (!canRecoverRestoreReadAccess() || (isCurrent && !isCurrent()))
        co_return;
    const AliveFlag self = m_context.alive.flag();
    const qint64 epoch = m_context.privateEpoch();
    const std::optional<QString> operationId = m_context.original().record
        ? std::optional(m_context.original().record->command.operationId())
        : std::nullopt;
    // One test for everything that may change during a wait: the owner, the epoch, the operation
    // and the caller's own condition. The flag comes first because the rest uses this object. Two
    // absent records count as the same operation.
    const auto stillCurrent = [this, self, epoch, operationId, isCurrent] {
        if (!self || !m_context.isCurrentPrivateEpoch(epoch))
            return false;
        const std::optional<PurchaseJournalRecord> &record = m_context.original().record;
        if ((record ? std::optional(record->command.operationId()) : std::nullopt) != operationId)
            return false;
        return !isCurrent || isCurrent();
    };
    // From here the recovering flag must be taken back on every path where the owner still lives,
    // which is why exceptions are held below instead of being let through. The earlier
    // verification and confirmation are dropped, so a purchase cannot lean on them.
    m_context.restoreAccessRecovering = true;
    ++m_context.purchaseReadGeneration;
    m_context.purchaseMembershipVerified = false;
    m_context.clearConfirmation();
    std::exception_ptr escaping;
    try {
        if (stillCurrent()) {
            // A local owner keeps the loader alive through the suspended refresh, independent of
            // this object.
            const std::shared_ptr<AppleEnvironmentProofLoader> loader = m_environmentProofLoader;
            std::exception_ptr failure;
            try {
                (void)co_await loader->refresh();
                if (stillCurrent()) {
                    // The old error is cleared before the re-read, which then gets stillCurrent as
                    // its condition and reads the original in read-only mode.
                    m_context.restoreAccessError = nullptr;
                    m_context.restoreAccessOperationId.reset();
                    co_await rereadRestoreStatus(stillCurrent, true);
                }
            } catch (...) {
                failure = std::current_exception();
            }
            // The failure is stored together with its operation id, the pair that
            // restoreReadError() compares. If the operation or epoch changed meanwhile, it is
            // dropped so that it cannot show up on another restore.
            if (failure && stillCurrent()) {
                m_context.restoreAccessError = failure;
                m_context.restoreAccessOperationId = operationId;
            }
        }
    } catch (...) {
        escaping = std::current_exception();
    }
    if (!self)
        co_return;
    // The flag is lowered without an epoch test, as it would otherwise stay set after an epoch
    // change. Observers are told before a held exception goes on to the caller.
    m_context.restoreAccessRecovering = false;
    m_context.changed();
    if (escaping)
        std::rethrow_exception(escaping);
}
