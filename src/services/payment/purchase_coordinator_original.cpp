// The purchase coordinator's original operation: the query of the stored original, the retry of a write
// the server reported as missing, adoption of a server order, the pending re-check and the getters the
// screens read. Continuing payment and known cancellations are in purchase_coordinator_original_launch.cpp.
#include "services/payment/purchase_coordinator.h"

#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_purchase_repository.h"
#include "services/payment/purchase_channel.h"
#include "utils/clock.h"
#include "utils/json_read.h"

#include <QPointer>

using namespace std::chrono_literals;

namespace {

constexpr char kLaunchPreparingStage[] = "launch_preparing";
constexpr char kReadyToLaunchStage[] = "ready_to_launch";

// Both states leave the operation's fate open, so readLaunchPreparation does not hold such a reply
// to the expected kind.
bool undecidedOperation(const PurchaseOperation &operation)
{
    return operation.state == QLatin1String("not_found") || operation.state == QLatin1String("unknown");
}

Json adoptionLegalVersions(const MembershipTextMap &versions)
{
    Json object = Json::object();
    for (const auto &[name, version] : versions)
        object[JsonRead::toStd(name)] = JsonRead::toStd(version);
    return object;
}

} // namespace

// Authorisation expiry is judged by the local clock, unlike the order times, which are measured
// from the server time of the read.
Instant PurchaseCoordinator::authorizationNow() const
{
    return m_clock->now();
}

QCoro::Task<void> PurchaseCoordinator::queryOriginal()
{
    if (!current() || m_s.running || m_s.querying)
        co_return;
    // While the journal is unread there may be a stored original that is not held yet, so recover
    // has to run first. Once it is read, having no record simply ends the query.
    if (m_journalRead)
        co_await queryHeldOriginal();
    else
        co_await recover();
}

// Queries the held record and turns any failure into state instead of throwing. It does not test
// the running flag, because refreshPendingPurchase calls it in the middle of its own action.
QCoro::Task<void> PurchaseCoordinator::queryHeldOriginal()
{
    if (!current() || m_s.querying || !m_s.record)
        co_return;
    const QPointer<PurchaseCoordinator> self(this);
    m_s.queryError = nullptr;
    m_s.querying = true;
    const qint64 epoch = m_s.privateEpoch;
    // Each query finds out afresh which write the server is missing; retryOriginal acts on these
    // flags.
    m_intentNotFound = false;
    m_launchNotFound = false;
    m_restoreRetryable = false;
    // Noted before the wait, since the record may be gone by the time a failure is shown.
    const bool restore = isRestoreCommand(m_s.record->command);
    const QString operationId = m_s.record->command.operationId();
    notify();

    std::exception_ptr failure;
    try {
        co_await queryHeldRecord(epoch);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && isCurrentEpoch(epoch)) {
        m_s.queryError = failure;
        if (showOriginalDenied(failure, restore)) {
            // hidden
        } else if (restore) {
            showRestoreQueryFailure(failure);
        } else {
            m_s.phase = PurchaseFlowPhase::unknown;
            m_s.message = QString::fromUtf8("原单状态暂时未知，请稍后再查");
            // Besides naming the operation to ask about again, this tells refreshPendingPurchase
            // that the query failed.
            m_s.pendingOperationId = operationId;
        }
    }
    // Cleared for a stale epoch too, as this call set it.
    m_s.querying = false;
    notify();
}

// Asks for the next fact the record lacks: a pending cancellation is finished first, a restore
// goes its own way, a record without an order asks for the intent's decision, and the others read
// their order. The caller must hold a record.
QCoro::Task<void> PurchaseCoordinator::queryHeldRecord(qint64 epoch)
{
    const QPointer<PurchaseCoordinator> self(this);
    // A copy, as the held record can be replaced or reset during the waits below.
    const PurchaseJournalRecord held = *m_s.record;
    if (held.stage == QLatin1String(PurchaseJournalStage::kCancellationPending)) {
        co_await completeKnownCancellation();
        co_return;
    }
    if (isRestoreCommand(held.command)) {
        co_await queryRestoreOriginal(epoch);
        co_return;
    }
    if (!held.orderId) {
        const QString operationId = held.command.operationId();
        auto reading = windowedOriginal() ? m_repository->readWindowedIntentDecision(operationId)
                                          : m_repository->readIntentDecision(operationId);
        PurchaseOperation reply = co_await std::move(reading);
        if (self && isCurrentEpoch(epoch))
            co_await acceptOperation(std::move(reply));
        co_return;
    }
    // The preparation is settled before the order is read, because its reply can bring back the
    // authorisation and the attempt id.
    if (held.stage == QLatin1String(kLaunchPreparingStage) && held.launchOperationId) {
        co_await readLaunchPreparation(epoch);
        if (!self)
            co_return;
    }
    // Checked again after the wait: hiding private state in between would have removed the record.
    if (!isCurrentEpoch(epoch) || !m_s.record || !m_s.record->orderId)
        co_return;
    co_await readOrder(*m_s.record->orderId);
    if (!self || !isCurrentEpoch(epoch))
        co_return;
    // An authorisation that expires exactly now counts as expired, the same limit
    // hasLaunchAuthorization uses.
    if (m_s.launchAuthorization && m_s.launchAuthorization->expiresAt <= authorizationNow() && m_s.record
        && m_s.record->stage == QLatin1String(kReadyToLaunchStage))
        m_s.launchAuthorization.reset();
}

QCoro::Task<void> PurchaseCoordinator::readLaunchPreparation(qint64 epoch)
{
    const QPointer<PurchaseCoordinator> self(this);
    const QString launchOperationId = *m_s.record->launchOperationId;
    auto reading = windowedOriginal() ? m_repository->readWindowedOperation(launchOperationId)
                                      : m_repository->readOperation(launchOperationId);
    PurchaseOperation reply = co_await std::move(reading);
    if (!self || !isCurrentEpoch(epoch))
        co_return;
    // An answer about another operation must not hand its authorisation to this record.
    if (reply.operationId != launchOperationId)
        std::rethrow_exception(purchaseStateError("launch operation mismatch"));
    if (!undecidedOperation(reply) && reply.kind != QLatin1String("prepare_purchase_launch")
        && reply.kind != QLatin1String("prepare_launch"))
        std::rethrow_exception(purchaseStateError("launch kind mismatch"));
    // Only a missing preparation may be sent again. An unknown one may still have taken effect, so
    // it does not open the retry.
    m_launchNotFound = reply.state == QLatin1String("not_found");
    if (reply.state != QLatin1String("succeeded") || !reply.launchAuthorization || !m_s.record)
        co_return;
    m_s.launchAuthorization = reply.launchAuthorization;
    PurchaseJournalRecord::Changes attempt;
    // The record takes over just the attempt id; the authorisation itself is held in the state.
    attempt.attemptId = reply.launchAuthorization->attemptId;
    co_await persist(m_s.record->copy(attempt));
}

QCoro::Task<void> PurchaseCoordinator::retryOriginal()
{
    const qint64 epoch = m_s.privateEpoch;
    // canRetryOriginal also refuses while another action or query runs, so two retries cannot
    // overlap.
    if (!isCurrentEpoch(epoch) || !canRetryOriginal() || !m_s.record)
        co_return;
    const QPointer<PurchaseCoordinator> self(this);
    const bool restore = isRestoreCommand(m_s.record->command);
    m_s.running = true;
    notify();

    std::exception_ptr failure;
    try {
        co_await retryHeldWrite(epoch);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && isCurrentEpoch(epoch)) {
        if (showOriginalDenied(failure, restore)) {
            // hidden
        } else if (restore) {
            showRestoreRetryFailure(failure);
        } else {
            m_s.phase = PurchaseFlowPhase::unknown;
            m_s.message = QString::fromUtf8("原请求结果仍待核验，请继续查询原操作");
        }
    }
    // Needed on every path where the coordinator still lives, or canRetryOriginal would keep
    // answering false.
    m_s.running = false;
    notify();
}

// Sends again the one write that is known to be missing. Cancellations come first, so an original
// the user or platform has given up is not prepared for payment again.
QCoro::Task<void> PurchaseCoordinator::retryHeldWrite(qint64 epoch)
{
    const QPointer<PurchaseCoordinator> self(this);
    if (const std::optional<PurchaseJournalRecord> cancellation = cancellationAwaitingPersistence()) {
        // The cancellation is written to the journal before it is completed, so a break between
        // the two steps still leaves it on record.
        co_await persistKnownCancellation(*cancellation);
        if (self && isCurrentEpoch(epoch))
            co_await completeKnownCancellation();
        co_return;
    }
    const PurchaseJournalRecord held = *m_s.record;
    if (held.stage == QLatin1String(PurchaseJournalStage::kCancellationPending)) {
        co_await completeKnownCancellation();
        co_return;
    }
    if (m_restoreRetryable && isRestoreCommand(held.command)) {
        co_await retryRestoreRegistration(epoch);
        co_return;
    }
    if (m_intentNotFound && !held.orderId) {
        // Cleared before sending, so each resend needs a query that found the intent missing. If
        // this one fails, the user has to query again before another retry.
        m_intentNotFound = false;
        // The stored command under its stored operation id: the server answers with the first outcome.
        auto sending = m_repository->createIntent(held.command);
        PurchaseOperation reply = co_await std::move(sending);
        if (self && isCurrentEpoch(epoch))
            co_await acceptOperation(std::move(reply));
        co_return;
    }
    // All three stored values are needed to repeat the same preparation; with one of them absent
    // nothing is sent.
    if (m_launchNotFound && held.intentId && held.launchOperationId && held.launchConfirmationRevision) {
        m_launchNotFound = false;
        auto preparing = m_repository->prepareLaunch(*held.intentId, launchPreparationCommand());
        PurchaseLaunchAuthorization authorization = co_await std::move(preparing);
        if (!self || !isCurrentEpoch(epoch))
            co_return;
        m_s.launchAuthorization = std::move(authorization);
        // The retry stops short of the payment: it restores the authorisation, and the user
        // confirms again.
        m_s.phase = PurchaseFlowPhase::readyToLaunch;
        m_s.message = QString::fromUtf8("原授权已核验，请再次确认后继续");
    }
}

// Rebuilds the preparation from the record, with its stored operation id and confirmation
// revision, so it repeats the earlier request rather than making a new one. The policy is added
// only for a windowed original.
PurchaseCommand PurchaseCoordinator::launchPreparationCommand() const
{
    Json payload { { "confirmation_revision", JsonRead::toStd(m_s.record->launchConfirmationRevision.value_or(QString())) } };
    if (windowedOriginal())
        payload["intent_policy"] = kFixedWindowIntentPolicy;
    return PurchaseCommand(m_s.record->launchOperationId.value_or(QString()), std::move(payload));
}

// Accepts only an untouched Apple order that can still be paid: a known membership product with a
// positive price in yuan, nothing verified, delivered or refunded, and the confirmed catalogue
// revision and legal versions present, since adoptSteps rebuilds the command from them.
bool PurchaseCoordinator::adoptableOrder(const MembershipPurchaseOrder &order)
{
    static const QStringList kProducts { QStringLiteral("membership_month"), QStringLiteral("membership_quarter"),
        QStringLiteral("membership_year") };
    const bool pricedInYuan = order.confirmationPrice && order.confirmationPrice->currency == QLatin1String("CNY")
        && order.confirmationPrice->minorUnits > 0;
    // The ids must all derive from one operation. For operation "op1" the intent and the
    // confirmation revision must be "op1" and the order "intent_op1"; any other mix is refused.
    const bool ownOperation = order.operationId && !order.operationId->isEmpty() && order.intentId == order.operationId
        && order.orderId == QStringLiteral("intent_") + *order.operationId && order.confirmationRevision == order.operationId;
    return order.channel == PaymentChannel::appleIap && kProducts.contains(order.productId)
        && order.kind == OrderKind::paidPurchase && order.stage == QLatin1String(kReadyToLaunchStage) && order.canContinue
        && order.verification == VerificationState::unverified && order.delivery == DeliveryState::notStarted
        && order.refund == RefundState::none && ownOperation && order.confirmationCatalogRevision
        && !order.confirmationCatalogRevision->isEmpty() && !order.confirmationLegalVersions.isEmpty() && pricedInYuan;
}

// Answers for an order the caller already has. adoptSteps tests again after its own read, since
// the facts may have changed by then.
bool PurchaseCoordinator::canAdoptOriginalOrder(const MembershipPurchaseOrder &order) const
{
    return current() && m_journalRead && !m_s.running && !m_s.querying && !hasUnresolved() && adoptableOrder(order);
}

QCoro::Task<bool> PurchaseCoordinator::adoptOriginalOrder(QString orderId)
{
    if (!current() || m_s.running || m_s.querying)
        co_return false;
    const qint64 epoch = m_s.privateEpoch;
    const QPointer<PurchaseCoordinator> self(this);
    // Without the journal, hasUnresolved could miss a stored original, so it is read before
    // deciding.
    if (!m_journalRead) {
        co_await recover();
        if (!self)
            co_return false;
    }
    // The whole guard is repeated because recover may have brought back an original, left the
    // journal unread, or given another action time to start.
    if (!isCurrentEpoch(epoch) || !m_journalRead || m_s.running || m_s.querying || hasUnresolved())
        co_return false;
    m_s.running = true;
    m_s.message.reset();
    notify();

    bool adopted = false;
    std::exception_ptr failure;
    try {
        adopted = co_await adoptSteps(epoch, std::move(orderId));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure && isCurrentEpoch(epoch)) {
        // Reported as not adopted even though the journal may already hold the record when the
        // last read is what failed.
        adopted = false;
        if (isMembershipAccessDenial(failure)) {
            showAccessDenied("原单暂时无法安全关联，请重新获取原购买记录");
        } else {
            m_s.phase = PurchaseFlowPhase::unknown;
            m_s.message = QString::fromUtf8("原单暂时无法安全关联，请重新获取原购买记录");
        }
    }
    m_s.running = false;
    notify();
    co_return adopted;
}

QCoro::Task<bool> PurchaseCoordinator::adoptSteps(qint64 epoch, QString orderId)
{
    const QPointer<PurchaseCoordinator> self(this);
    co_await readOrder(orderId);
    // An order past its transition time is not adopted, as its facts may no longer hold.
    if (!self || !isCurrentEpoch(epoch) || !m_s.orderFresh || !m_s.order)
        co_return false;
    const MembershipPurchaseOrder order = *m_s.order;
    if (!m_journalRead || hasUnresolved() || !adoptableOrder(order)) {
        m_s.message = QString::fromUtf8("原单尚不能继续，请核对原购买状态");
        co_return false;
    }

    // The command is put together from what the order says was confirmed, not from the current
    // catalogue, and keeps the order's own operation id.
    Json payload { { "product_id", JsonRead::toStd(order.productId) },
        { "channel", JsonRead::toStd(MembershipPurchaseWire::channelWire(order.channel)) },
        { "catalog_revision", JsonRead::toStd(*order.confirmationCatalogRevision) },
        { "legal_versions", adoptionLegalVersions(order.confirmationLegalVersions) } };
    if (order.intentPolicy)
        payload["intent_policy"] = JsonRead::toStd(*order.intentPolicy);
    PurchaseJournalRecord adoption { m_scope, PurchaseCommand(*order.operationId, std::move(payload)),
        QString::fromLatin1(kReadyToLaunchStage), order.orderId, order.intentId, {}, {}, {}, {}, {} };
    // The journal decides whether the place is free, which covers an original stored after the
    // check above.
    auto adopting = m_journal->adoptOriginalIfAvailable(adoption);
    const bool stored = co_await std::move(adopting);
    if (!self || !isCurrentEpoch(epoch))
        co_return false;
    if (!stored) {
        // Another original is stored meanwhile: the next action reads the journal again.
        m_journalRead = false;
        m_s.message = QString::fromUtf8("已有原购买记录待核对，请先重新获取原单");
        co_return false;
    }

    // Held only once the journal has it. The flags and the authorisation cleared below belonged to
    // whatever was held before.
    m_s.record = std::move(adoption);
    m_s.queryError = nullptr;
    m_s.launchAuthorization.reset();
    m_intentNotFound = false;
    m_launchNotFound = false;
    m_restoreRetryable = false;
    m_s.pendingOperationId.reset();
    forgetRestoreProgress();
    // The second read finds the record held, so readOrder now mirrors the order's stage into the
    // journal as well.
    co_await readOrder(order.orderId);
    if (!self)
        co_return false;
    co_return isCurrentEpoch(epoch) && m_s.orderFresh;
}

QCoro::Task<void> PurchaseCoordinator::refreshPendingPurchase()
{
    if (!canRefreshPendingPurchase())
        co_return;
    // Not null here: canRefreshPendingPurchase has just found the same capability.
    const auto *pending = purchaseChannelCapability<PendingPurchaseStatusAdapter>(*m_adapter);
    const qint64 epoch = m_s.privateEpoch;
    const QPointer<PurchaseCoordinator> self(this);
    // Remembered so that, after the platform step, a record replaced by another operation or
    // attempt is left alone.
    const QString operationId = m_s.record->command.operationId();
    const std::optional<QString> attemptId = m_s.record->attemptId;
    m_s.running = true;
    m_s.message.reset();
    notify();

    std::exception_ptr refreshFailure;
    try {
        // A failure here does not end the action unless it is an access denial. The server is
        // still asked, and the failure only rules out the "still pending" message.
        co_await pending->refreshPendingPurchase();
    } catch (...) {
        refreshFailure = std::current_exception();
    }
    if (!self)
        co_return;
    if (refreshFailure && !isCurrentEpoch(epoch)) {
        m_s.running = false;
        notify();
        co_return;
    }
    if (refreshFailure && isMembershipAccessDenial(refreshFailure)) {
        showAccessDenied("当前账号无法核对原 Apple 购买，请重新核对账号与访问权限");
        m_s.running = false;
        notify();
        co_return;
    }
    if (isCurrentEpoch(epoch) && m_s.record && m_s.record->command.operationId() == operationId
        && m_s.record->attemptId == attemptId) {
        // This runs inside the action, with the running flag still set, so the screen sees one
        // continuous step.
        co_await queryHeldOriginal();
        if (!self)
            co_return;
        // If the query moved the record on, its own phase and message stand and are not
        // overwritten.
        if (isCurrentEpoch(epoch) && hasApplePendingRequest()) {
            // "Still pending" needs a clean platform check, a fresh order and a query that did not
            // fail. queryHeldOriginal does not throw its failures but leaves the operation id in
            // pendingOperationId, hence the last test.
            const bool stillPending = !refreshFailure && m_s.orderFresh && !m_s.orderReadError
                && m_s.pendingOperationId != operationId;
            if (stillPending) {
                m_s.phase = PurchaseFlowPhase::awaitingVerification;
                m_s.message = QString::fromUtf8("Apple 购买请求仍待确认，请保留原单；未查到交易不代表请求已取消。");
            } else {
                m_s.phase = PurchaseFlowPhase::unknown;
                m_s.message = QString::fromUtf8("原 Apple 购买暂时无法核实，请稍后重试；原单仍保留，本次未发起购买。");
            }
        }
    }
    m_s.running = false;
    notify();
}

// Returns whether the failure was a denial and has been shown, so callers go on to their own
// message only on false.
bool PurchaseCoordinator::showOriginalDenied(const std::exception_ptr &failure, bool restore)
{
    if (!isMembershipAccessDenial(failure))
        return false;
    showAccessDenied("当前账号无法读取原购买记录，请重新核对账号与访问权限");
    // Set after the hiding, which forgets the restore progress.
    if (restore)
        m_s.restoreRecoveryReason = RestoreRecoveryReason::permissionDenied;
    return true;
}

void PurchaseCoordinator::showAccessDenied(const char *message)
{
    // Hiding clears the message, so it must come before the new text. It also notifies before that
    // text is set, which is why the callers notify once more.
    hideAfterAccessDenial();
    m_s.message = QString::fromUtf8(message);
}

bool PurchaseCoordinator::canRetryOriginal() const
{
    if (!current() || m_s.running || m_s.querying)
        return false;
    // A recorded cancellation can be retried at any time, without a query that first found
    // something missing.
    const bool cancellationPending = m_s.record && m_s.record->stage == QLatin1String(PurchaseJournalStage::kCancellationPending);
    return cancellationPending || cancellationAwaitingPersistence() || m_intentNotFound || m_launchNotFound
        || m_restoreRetryable;
}

bool PurchaseCoordinator::hasKnownCancellation() const
{
    if (!current())
        return false;
    return (m_s.record && m_s.record->stage == QLatin1String(PurchaseJournalStage::kCancellationPending))
        || cancellationAwaitingPersistence().has_value();
}

bool PurchaseCoordinator::hasLaunchAuthorization() const
{
    // The stage matters as much as the expiry: an unexpired authorisation does not count once the
    // record has left the preparation.
    return current() && m_s.launchAuthorization && m_s.launchAuthorization->expiresAt > authorizationNow() && m_s.record
        && m_s.record->stage == QLatin1String(kLaunchPreparingStage);
}

bool PurchaseCoordinator::hasApplePendingRequest() const
{
    // The pending mark must name the current attempt. One left by an earlier attempt does not
    // count, nor does any once a cancellation is known.
    return current() && m_s.record && m_s.record->stage == QLatin1String(PurchaseJournalStage::kLaunchRequested)
        && m_s.record->attemptId && m_s.record->applePendingAttemptId == m_s.record->attemptId && !hasKnownCancellation();
}

namespace {

// Asks the channel about the record's attempt. It answers false when the capability, the record or
// either id is absent, so false means "not known" rather than "denied", and the three getters
// below can all be false together.
template<class Capability, class Ask>
bool askDeliveryCapability(const PurchaseChannelAdapter &channel, const std::optional<PurchaseJournalRecord> &record, Ask ask)
{
    const Capability *capability = purchaseChannelCapability<Capability>(channel);
    if (!capability || !record || !record->intentId || !record->attemptId)
        return false;
    return ask(*capability, *record->attemptId, *record->intentId);
}

} // namespace

bool PurchaseCoordinator::hasConfirmedPurchaseDelivery() const
{
    return current()
        && askDeliveryCapability<ConfirmedPurchaseDeliveryAdapter>(*m_adapter, m_s.record,
            [](const ConfirmedPurchaseDeliveryAdapter &c, const QString &a, const QString &i) { return c.deliveryConfirmedFor(a, i); });
}

bool PurchaseCoordinator::hasUnconfirmedPurchaseDelivery() const
{
    return current()
        && askDeliveryCapability<UnconfirmedPurchaseDeliveryAdapter>(*m_adapter, m_s.record,
            [](const UnconfirmedPurchaseDeliveryAdapter &c, const QString &a, const QString &i) {
                return c.associationUnconfirmedFor(a, i);
            });
}

bool PurchaseCoordinator::hasUnmatchedPurchaseDelivery() const
{
    return current()
        && askDeliveryCapability<UnmatchedPurchaseDeliveryAdapter>(*m_adapter, m_s.record,
            [](const UnmatchedPurchaseDeliveryAdapter &c, const QString &a, const QString &i) { return c.associationRejectedFor(a, i); });
}

std::optional<PurchaseAttemptOutcome> PurchaseCoordinator::lastAttemptOutcome() const
{
    // The outcome is tied to the epoch and the operation it came from. hidePrivateState does not
    // clear it, but raising the epoch makes it invisible here.
    if (!current() || !m_attemptOutcome || m_attemptOutcomeEpoch != m_s.privateEpoch || !m_s.record
        || m_attemptOutcomeOperationId != m_s.record->command.operationId())
        return std::nullopt;
    return m_attemptOutcome;
}

bool PurchaseCoordinator::canRefreshPendingPurchase() const
{
    // hasUnresolved has to come before the restore test, which reads the record without checking
    // that there is one.
    return current() && hasUnresolved() && !isRestoreCommand(m_s.record->command) && !hasKnownCancellation()
        && !m_s.running && !m_s.querying && purchaseChannelCapability<PendingPurchaseStatusAdapter>(*m_adapter);
}
