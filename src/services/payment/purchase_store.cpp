// The purchase store: the session checks, the journal write and the answers every section reads of the working
// snapshot and the shared facts.
#include "services/payment/purchase_store.h"

#include "api/membership/membership_purchase_repository.h"
#include "services/payment/purchase_channel.h"
#include "utils/clock.h"
#include "utils/json_read.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// The cast truncates toward zero, so 1,999 µs gives 1 ms, and a negative duration becomes 0 ms
// instead of reaching callers as a negative time.
std::chrono::milliseconds wholeMillisAtLeastZero(std::chrono::microseconds duration)
{
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(duration), 0ms);
}

// Shared gate of the three delivery questions below. The answer is false, without calling ask,
// when the channel lacks the capability, no record is held, or the record has no intent or attempt
// id yet.
template<class Capability, class Ask>
bool askDeliveryCapability(const PurchaseChannelAdapter &channel, const std::optional<PurchaseJournalRecord> &record, Ask ask)
{
    const Capability *capability = purchaseChannelCapability<Capability>(channel);
    if (!capability || !record || !record->intentId || !record->attemptId)
        return false;
    // The attempt goes first and the intent second. Both are strings, so a swapped order would
    // still compile.
    return ask(*capability, *record->attemptId, *record->intentId);
}

} // namespace

// The clock is kept as a plain pointer and is not owned, so it has to outlive the store.
PurchaseStore::PurchaseStore(Dependencies dependencies, Clock &clock)
    : m_repository(std::move(dependencies.repository))
    , m_journal(std::move(dependencies.journal))
    , m_adapter(std::move(dependencies.adapter))
    , m_scope(std::move(dependencies.scope))
    , m_sessionScope(std::move(dependencies.sessionScope))
    , m_currentSessionScope(std::move(dependencies.currentSessionScope))
    , m_newOperationId(std::move(dependencies.newOperationId))
    , m_clock(&clock)
    , m_purchaseEnabled(std::move(dependencies.purchaseEnabled))
{
}

PurchaseStore::~PurchaseStore() = default;

bool PurchaseStore::current() const
{
    // The live scope is fetched on each call and compared as a whole, so a changed identity,
    // environment, base URL or channel turns this false without anyone calling dispose(). Without
    // a scope function the store is not current.
    return !m_disposed && m_currentSessionScope && m_currentSessionScope() == m_sessionScope;
}

bool PurchaseStore::isCurrentEpoch(qint64 epoch) const
{
    // Both halves matter: the session can stay the same while forgetPrivateFacts() moves the epoch
    // on, which makes a waiting step stale.
    return current() && m_s.privateEpoch == epoch;
}

void PurchaseStore::publish()
{
    // A step finishing after the session changed may still alter the working snapshot, but this
    // check keeps that from reaching the published state.
    if (current())
        setState(m_s);
}

// Getting a record back proves the journal write, not that the working snapshot took it: after a
// wait, callers still have to check the epoch themselves. Nothing is published here either.
QCoro::Task<std::optional<PurchaseJournalRecord>> PurchaseStore::persist(PurchaseJournalRecord record)
{
    if (!current())
        co_return std::nullopt;
    // The store may be destroyed while the write is awaited. The guard and the epoch are taken
    // before the wait so that both can be compared after it.
    const QPointer<PurchaseStore> self(this);
    const qint64 epoch = m_s.privateEpoch;
    auto writing = m_journal->writePreservingCancellation(std::move(record));
    PurchaseJournalRecord stored = co_await std::move(writing);
    // The guard has to be tested first, because isCurrentEpoch() reads members of this object. A
    // stale continuation still hands back what was stored but leaves the snapshot alone.
    if (!self || !isCurrentEpoch(epoch))
        co_return stored;
    // A query error belongs to one operation. It survives a stage change of the same operation and
    // is dropped when another operation, or the first one, takes its place.
    if (!m_s.record || m_s.record->command.operationId() != stored.command.operationId())
        m_s.queryError = nullptr;
    m_s.record = stored;
    co_return stored;
}

bool PurchaseStore::hasUnresolved() const
{
    return m_s.record && m_s.record->unresolved();
}

bool PurchaseStore::windowedOriginal() const
{
    return m_s.record && m_s.record->command.windowed();
}

bool PurchaseStore::recoveryReady() const
{
    return current() && m_facts.journalRead;
}

Instant PurchaseStore::authorizationNow() const
{
    return m_clock->now();
}

std::chrono::microseconds PurchaseStore::sinceOrderRead() const
{
    if (!m_facts.orderReadStarted)
        return 0us;
    return m_clock->monotonic() - *m_facts.orderReadStarted;
}

std::optional<std::chrono::milliseconds> PurchaseStore::originalPaymentRemaining() const
{
    if (!current() || !m_s.order || !isFixedWindowIntentPolicy(m_s.order->intentPolicy) || !m_s.order->continuationExpiresAt)
        return std::nullopt;
    // Both instants come from the server, so a wrong local wall clock does no harm. With expiry at
    // 12:10:00, server time 12:00:00 and 30 s elapsed since the read was sent, 570,000 ms remain;
    // after the expiry the answer is 0, not none.
    return wholeMillisAtLeastZero((*m_s.order->continuationExpiresAt - m_s.order->serverTime) - sinceOrderRead());
}

bool PurchaseStore::canRetryOriginal() const
{
    if (!current() || m_s.running || m_s.querying)
        return false;
    const bool cancellationPending = m_s.record && m_s.record->stage == QLatin1String(PurchaseJournalStage::kCancellationPending);
    return cancellationPending || cancellationAwaitingPersistence() || m_facts.intentNotFound || m_facts.launchNotFound
        || m_facts.restoreRetryable;
}

bool PurchaseStore::hasKnownCancellation() const
{
    if (!current())
        return false;
    return (m_s.record && m_s.record->stage == QLatin1String(PurchaseJournalStage::kCancellationPending))
        || cancellationAwaitingPersistence().has_value();
}

// Matches the remembered cancellation against the held record. Once that record leaves the
// launch-requested stage, for example because the cancellation was stored, the answer is none even
// if the fact is still set.
std::optional<PurchaseJournalRecord> PurchaseStore::cancellationAwaitingPersistence() const
{
    if (!m_facts.pendingCancellation || !m_s.record || m_facts.pendingCancellationEpoch != m_s.privateEpoch || !current())
        return std::nullopt;
    const PurchaseJournalRecord &pending = *m_facts.pendingCancellation;
    const PurchaseJournalRecord &held = *m_s.record;
    // Optional ids also agree when both are unset.
    const bool agree = pending.scope == m_scope && held.scope == m_scope
        && held.stage == QLatin1String(PurchaseJournalStage::kLaunchRequested)
        && pending.command.operationId() == held.command.operationId() && pending.orderId == held.orderId
        && pending.intentId == held.intentId && pending.launchOperationId == held.launchOperationId
        && pending.attemptId == held.attemptId;
    if (!agree)
        return std::nullopt;
    return pending;
}

bool PurchaseStore::hasLaunchAuthorization() const
{
    // The comparison is strict: an authorization expiring exactly now no longer counts.
    return current() && m_s.launchAuthorization && m_s.launchAuthorization->expiresAt > authorizationNow() && m_s.record
        && m_s.record->stage == QLatin1String(PurchaseJournalStage::kLaunchPreparing);
}

bool PurchaseStore::hasApplePendingRequest() const
{
    // The attempt id is required explicitly because two unset optionals compare equal, which would
    // otherwise report a pending request for a record without an attempt.
    return current() && m_s.record && m_s.record->stage == QLatin1String(PurchaseJournalStage::kLaunchRequested)
        && m_s.record->attemptId && m_s.record->applePendingAttemptId == m_s.record->attemptId && !hasKnownCancellation();
}

bool PurchaseStore::hasConfirmedPurchaseDelivery() const
{
    return current()
        && askDeliveryCapability<ConfirmedPurchaseDeliveryAdapter>(*m_adapter, m_s.record,
            [](const ConfirmedPurchaseDeliveryAdapter &c, const QString &a, const QString &i) { return c.deliveryConfirmedFor(a, i); });
}

bool PurchaseStore::hasUnconfirmedPurchaseDelivery() const
{
    return current()
        && askDeliveryCapability<UnconfirmedPurchaseDeliveryAdapter>(*m_adapter, m_s.record,
            [](const UnconfirmedPurchaseDeliveryAdapter &c, const QString &a, const QString &i) {
                return c.associationUnconfirmedFor(a, i);
            });
}

bool PurchaseStore::hasUnmatchedPurchaseDelivery() const
{
    return current()
        && askDeliveryCapability<UnmatchedPurchaseDeliveryAdapter>(*m_adapter, m_s.record,
            [](const UnmatchedPurchaseDeliveryAdapter &c, const QString &a, const QString &i) { return c.associationRejectedFor(a, i); });
}

// forgetPrivateFacts() does not clear the outcome itself; the epoch comparison is what hides it
// afterwards. The operation id keeps it from being shown for a later operation in the same epoch.
std::optional<PurchaseAttemptOutcome> PurchaseStore::lastAttemptOutcome() const
{
    if (!current() || !m_facts.attemptOutcome || m_facts.attemptOutcomeEpoch != m_s.privateEpoch || !m_s.record
        || m_facts.attemptOutcomeOperationId != m_s.record->command.operationId())
        return std::nullopt;
    return m_facts.attemptOutcome;
}

bool PurchaseStore::canRefreshPendingPurchase() const
{
    // hasUnresolved() has to come before isRestoreCommand(), since it establishes that a record is
    // there to dereference.
    return current() && hasUnresolved() && !isRestoreCommand(m_s.record->command) && !hasKnownCancellation()
        && !m_s.running && !m_s.querying && purchaseChannelCapability<PendingPurchaseStatusAdapter>(*m_adapter);
}

bool PurchaseStore::adoptableOrder(const MembershipPurchaseOrder &order)
{
    static const QStringList kProducts { QStringLiteral("membership_month"), QStringLiteral("membership_quarter"),
        QStringLiteral("membership_year") };
    const bool pricedInYuan = order.confirmationPrice && order.confirmationPrice->currency == QLatin1String("CNY")
        && order.confirmationPrice->minorUnits > 0;
    // The ids must all derive from one operation: for operation "abc", the intent and the
    // confirmation revision are "abc" and the order id is "intent_abc".
    const bool ownOperation = order.operationId && !order.operationId->isEmpty() && order.intentId == order.operationId
        && order.orderId == QStringLiteral("intent_") + *order.operationId && order.confirmationRevision == order.operationId;
    return order.channel == PaymentChannel::appleIap && kProducts.contains(order.productId)
        && order.kind == OrderKind::paidPurchase && order.stage == QLatin1String(PurchaseJournalStage::kReadyToLaunch)
        && order.canContinue && order.verification == VerificationState::unverified
        && order.delivery == DeliveryState::notStarted && order.refund == RefundState::none && ownOperation
        && order.confirmationCatalogRevision && !order.confirmationCatalogRevision->isEmpty()
        && !order.confirmationLegalVersions.isEmpty() && pricedInYuan;
}

bool PurchaseStore::canAdoptOriginalOrder(const MembershipPurchaseOrder &order) const
{
    // The journal must have been read first: before that, hasUnresolved() is false merely because
    // no record is loaded, and adopting could bypass an unresolved original.
    return current() && m_facts.journalRead && !m_s.running && !m_s.querying && !hasUnresolved() && adoptableOrder(order);
}

// The stored stage alone is not enough. The fact must name the same operation, so a registered
// record read back from the journal does not qualify until restoreOperationId is set again.
bool PurchaseStore::canContinueRestore() const
{
    return current() && !m_s.running && !m_s.querying && m_adapter->supportsRestore() && m_s.record
        && m_s.record->stage == QLatin1String(PurchaseJournalStage::kRestoreRegistered) && m_facts.restoreOperationId
        && *m_facts.restoreOperationId == m_s.record->command.operationId();
}

// Requires a held record, which is dereferenced unchecked. An unset launch operation or
// confirmation revision becomes an empty string.
PurchaseCommand PurchaseStore::launchPreparationCommand() const
{
    Json payload { { "confirmation_revision", JsonRead::toStd(m_s.record->launchConfirmationRevision.value_or(QString())) } };
    // The policy key is added just for windowed originals; for others it is absent from the
    // payload, not empty.
    if (windowedOriginal())
        payload["intent_policy"] = kFixedWindowIntentPolicy;
    return PurchaseCommand(m_s.record->launchOperationId.value_or(QString()), std::move(payload));
}

bool PurchaseStore::isRestoreCommand(const PurchaseCommand &command)
{
    return JsonRead::stringOrNone(command.payload(), "kind") == QLatin1String("restore_apple");
}

void PurchaseStore::forgetRestoreProgress()
{
    m_facts.restoreOperationId.reset();
    m_s.restoreRecoveryReason.reset();
    m_s.restoreResult.reset();
}

// Works on memory alone and does not publish, so screens keep the old snapshot until publish() is
// called.
void PurchaseStore::forgetPrivateFacts()
{
    // Moving the epoch on invalidates steps already waiting: a persist() begun in epoch 4 finds 5
    // when it resumes and does not put its record back into the cleared snapshot.
    ++m_s.privateEpoch;
    m_s.phase = PurchaseFlowPhase::idle;
    m_s.message.reset();
    m_s.queryError = nullptr;
    m_s.pendingOperationId.reset();
    m_facts.pendingCancellation.reset();
    m_facts.pendingCancellationEpoch.reset();
    m_facts.intentNotFound = false;
    m_facts.launchNotFound = false;
    m_facts.restoreRetryable = false;
    forgetRestoreProgress();
    m_s.order.reset();
    m_s.orderFresh = false;
    m_s.record.reset();
    // With this false, recoveryReady() and canAdoptOriginalOrder() refuse until the journal has
    // been read again, so the missing record is not mistaken for an empty journal.
    m_facts.journalRead = false;
    m_s.launchAuthorization.reset();
}
