// The purchase engine's continuation of the original order: launch preparation, the authorization check, the
// launch through the channel and what its outcome leaves; and the known cancellations a platform block turns
// into, carried through to the server.
#include "services/payment/purchase_launch_section.h"

#include "api/membership/membership_purchase_repository.h"
#include "services/payment/purchase_channel.h"

#include <QPointer>

using namespace std::chrono_literals;

namespace {

// Carries the payment of an existing order from the user's confirmation to the channel launch, and
// turns a refused launch into a cancellation stored in the journal and reported to the server.
// continueOriginal runs continueSteps and then launchAuthorized; an exception from either goes to
// handleLaunchFailure and, for a platform block, to handleLaunchBlock. The steps share one
// LaunchAttempt, whose contents decide how much has to be undone. The journal is written before
// the launch is prepared and again before the channel is called. After a suspension the code
// checks that the section still exists and that the epoch still holds before it goes on.
constexpr char kNotStartedCode[] = "apple_purchase_not_started";
constexpr char kCancelledCode[] = "apple_purchase_cancelled";
constexpr char kDeliveredUnconfirmedText[] = "本次购买权益已入账，原订单记录仍待核对。请勿重复付款，可在会员中心查看权益。";

// Leaves the launch by exception, so that a lapsed confirmation and a block from the platform end
// in the same handler, handleLaunchBlock.
[[noreturn]] void refuseNotStarted()
{
    throw applePurchaseBlockedError(QString::fromLatin1(kNotStartedCode));
}

} // namespace

PurchaseLaunchSection::PurchaseLaunchSection(PurchaseStore &store)
    : PurchaseSection(store)
{
}

// What a continuation got hold of before it failed: the authorization in hand and the launch record stored.
struct PurchaseLaunchSection::LaunchAttempt {
    std::optional<PurchaseLaunchAuthorization> authorization;
    std::optional<PurchaseJournalRecord> launchRecord;
};

// Returns silently when there is nothing to continue or another action runs. Otherwise it holds
// the running flag for the whole attempt and handles failures itself once the steps have ended.
QCoro::Task<void> PurchaseLaunchSection::continueOriginal(std::function<bool()> confirmationStillCurrent)
{
    const qint64 epoch = m_s.privateEpoch;
    if (!current() || m_s.running || m_s.querying || !m_store.adapter().supportsPurchase() || !m_store.purchaseEnabled() || !m_s.record || !m_s.record->orderId
        || m_s.record->stage == QLatin1String(PurchaseJournalStage::kCancellationPending))
        co_return;
    // In both cases an earlier launch may already have got through, so the original is queried and
    // not launched a second time.
    if (m_s.record->stage == QLatin1String(PurchaseJournalStage::kLaunchRequested)
        || (m_s.record->stage == QLatin1String("launch_preparing") && !m_store.hasLaunchAuthorization())) {
        // The local copy keeps the callable alive in this coroutine's frame while its task is
        // suspended, even if the section goes away.
        const auto queryOriginalLink = m_links.queryOriginal;
        co_await queryOriginalLink();
        co_return;
    }
    const QPointer<PurchaseLaunchSection> self(this);
    // Set before the first suspension, so a second call is turned away by the check above and
    // refreshOrder also stays out. The outcome of the previous attempt is dropped with it.
    m_s.running = true;
    m_facts.attemptOutcome.reset();
    m_facts.attemptOutcomeOperationId.reset();
    m_facts.attemptOutcomeEpoch.reset();
    notify();

    // An empty callback counts as not confirmed, so a launch needs an explicit yes.
    const std::function<bool()> confirmed = [confirmationStillCurrent = std::move(confirmationStillCurrent)] {
        return confirmationStillCurrent && confirmationStillCurrent();
    };
    LaunchAttempt attempt;
    std::exception_ptr failure;
    try {
        co_await continueSteps(epoch, confirmed, attempt);
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the exception is kept and handled
        // after the block.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        co_await handleLaunchFailure(epoch, failure, attempt);
    if (!self)
        co_return;
    // Early returns inside the steps also come back here, so the flag is cleared for them as well.
    m_s.running = false;
    notify();
}

// Reads the order afresh, then reuses the authorization in hand or prepares a new one. The
// confirmation is asked again after each longer wait, because the user may have left the checkout
// meanwhile.
QCoro::Task<void> PurchaseLaunchSection::continueSteps(qint64 epoch, std::function<bool()> confirmed, LaunchAttempt &attempt)
{
    const QPointer<PurchaseLaunchSection> self(this);
    // The attempt is still empty here, so a refusal shows its text but records no cancellation.
    if (!confirmed())
        refuseNotStarted();
    const auto readOrderLink = m_links.readOrder;
    // The caller checked that the record and its order id are set, and nothing suspends in
    // between.
    co_await readOrderLink(*m_s.record->orderId);
    if (!self || !isCurrentEpoch(epoch))
        co_return;
    // The read mirrors the order into the record, so the stage is looked at again: a cancellation
    // still pending is finished before any new launch.
    if (m_s.record->stage == QLatin1String(PurchaseJournalStage::kCancellationPending)) {
        co_await completeKnownCancellation();
        co_return;
    }
    if (!confirmed())
        refuseNotStarted();
    // A copy, since m_s.order can be replaced or reset while this coroutine is suspended.
    const MembershipPurchaseOrder order = *m_s.order;
    if (!current() || !order.canContinue || order.stage != QLatin1String("ready_to_launch") || !order.intentId
        || !order.confirmationRevision)
        co_return;
    // An unknown remaining time does not compare equal to 0ms and passes here. For a windowed
    // original the guard in launchAuthorized later demands a known time above zero.
    if (isFixedWindowIntentPolicy(order.intentPolicy) && (order.windowExpired || m_store.originalPaymentRemaining() == 0ms)) {
        m_s.message = QString::fromUtf8("原订单续付时间已结束，请核对原订单后重新确认购买");
        co_return;
    }

    if (!m_s.launchAuthorization) {
        PurchaseJournalRecord::Changes preparing;
        // Stored before the server is asked. If the answer never arrives, the next continuation
        // finds launch_preparing without an authorization and queries the original.
        preparing.stage = QStringLiteral("launch_preparing");
        preparing.launchOperationId = m_store.newOperationId();
        preparing.launchConfirmationRevision = order.confirmationRevision;
        co_await m_store.persist(m_s.record->copy(preparing));
        if (!self || !isCurrentEpoch(epoch))
            co_return;
        if (!confirmed()) {
            // Puts the stage back, since launch_preparing without an authorization would divert
            // the next continuation into a query.
            PurchaseJournalRecord::Changes lapsed;
            lapsed.stage = QStringLiteral("ready_to_launch");
            co_await m_store.persist(m_s.record->copy(lapsed));
            refuseNotStarted();
        }
        auto preparingLaunch = m_store.repository().prepareLaunch(*order.intentId, m_store.launchPreparationCommand());
        PurchaseLaunchAuthorization authorization = co_await std::move(preparingLaunch);
        if (!self || !isCurrentEpoch(epoch))
            co_return;
        m_s.launchAuthorization = std::move(authorization);
    }
    // From here on a block has an attempt id to cancel, because handleLaunchBlock looks for this
    // authorization.
    attempt.authorization = m_s.launchAuthorization;
    co_await launchAuthorized(epoch, std::move(confirmed), attempt);
}

// Checks the authorization against the order and the journal, records the launch request,
// launches, and reads the order to see what came of it.
QCoro::Task<void> PurchaseLaunchSection::launchAuthorized(qint64 epoch, std::function<bool()> confirmed, LaunchAttempt &attempt)
{
    const QPointer<PurchaseLaunchSection> self(this);
    // Copies again: the shared authorization is reset below and the order is replaced by the read
    // after the launch.
    const PurchaseLaunchAuthorization authorization = *attempt.authorization;
    const MembershipPurchaseOrder order = *m_s.order;
    const PurchaseJournalRecord held = *m_s.record;
    // The authorization must belong to this operation, order, intent and confirmation revision,
    // and be of the same window kind. The expiry test is strict: one that expires exactly at
    // authorizationNow() is already refused.
    const bool matches = authorization.operationId == held.launchOperationId
        && isFixedWindowIntentPolicy(authorization.intentPolicy) == m_store.windowedOriginal() && authorization.orderId == order.orderId
        && authorization.intentId == order.intentId && authorization.confirmationRevision == held.launchConfirmationRevision
        && authorization.confirmationRevision == order.confirmationRevision && authorization.expiresAt > m_store.authorizationNow();
    if (!matches)
        std::rethrow_exception(purchaseStateError("launch authorization mismatch"));

    // The request is journaled before the channel is called. If the app ends during the launch,
    // the next continuation sees this stage and queries the original, which avoids paying twice.
    PurchaseJournalRecord::Changes requested;
    requested.stage = QString::fromLatin1(PurchaseJournalStage::kLaunchRequested);
    requested.attemptId = authorization.attemptId;
    const PurchaseJournalRecord launchRecord = held.copy(requested);
    const std::optional<PurchaseJournalRecord> stored = co_await m_store.persist(launchRecord);
    if (!self)
        co_return;
    // Set before the epoch check below, so that a refusal there can still be written to the
    // journal as a launch that did not happen.
    if (stored)
        attempt.launchRecord = launchRecord;
    // Throws where continueSteps would just return: the stored launch request must not stay open
    // after the session has changed.
    if (!isCurrentEpoch(epoch))
        refuseNotStarted();
    // The store can hand back a different stage from the one passed in. A pending cancellation
    // takes precedence and the channel is not called.
    if (stored && stored->stage == QLatin1String(PurchaseJournalStage::kCancellationPending)) {
        co_await completeKnownCancellation();
        co_return;
    }

    // Dropped before the launch, so a later continuation cannot use the same authorization again.
    // The local copy and the attempt keep it for this run.
    m_s.launchAuthorization.reset();
    m_s.phase = PurchaseFlowPhase::launchRequested;
    notify();
    // The last check before the channel gets the request, made after the suspension of the store.
    // An adapter that takes no guard has no later one.
    if (!isCurrentEpoch(epoch) || !m_store.purchaseEnabled() || !confirmed())
        refuseNotStarted();
    const bool windowed = m_store.windowedOriginal();
    // Everything is captured by value because the adapter may call this after a suspension; a
    // destroyed section answers false. For a windowed original 1ms left passes, while 0ms, an
    // unknown time or an order no longer fresh does not.
    const std::function<bool()> guard = [self, epoch, confirmed, windowed] {
        if (!self || !self->isCurrentEpoch(epoch) || !self->m_store.purchaseEnabled() || !confirmed())
            return false;
        if (!windowed)
            return true;
        const std::optional<std::chrono::milliseconds> left = self->m_store.originalPaymentRemaining();
        return self->m_s.orderFresh && self->m_s.order && !self->m_s.order->windowExpired && left && *left > 0ms;
    };
    if (const auto *bound = purchaseChannelCapability<ConfirmationBoundPurchaseChannelAdapter>(m_store.adapter()))
        co_await bound->launchWithConfirmation(authorization, guard);
    else
        co_await m_store.adapter().launch(authorization);
    if (!self || !isCurrentEpoch(epoch))
        co_return;

    try {
        const auto readOrderLink = m_links.readOrder;
        co_await readOrderLink(order.orderId);
    } catch (...) {
        // A failed read is tolerated only when delivery is already confirmed. Otherwise the
        // exception goes on to handleLaunchFailure, which leaves the outcome to be verified.
        if (!self || !m_store.hasConfirmedPurchaseDelivery())
            throw;
    }
    if (!self || !isCurrentEpoch(epoch))
        co_return;
    if (m_store.hasConfirmedPurchaseDelivery()) {
        m_s.phase = PurchaseFlowPhase::delivered;
        // The warning against paying again is dropped only if a fresh order also says succeeded.
        // Delivery with a stale or still open order keeps it.
        const bool settled = m_s.orderFresh && m_s.order && m_s.order->purchaseState() == MembershipOrderState::succeeded;
        if (settled)
            m_s.message.reset();
        else
            m_s.message = QString::fromUtf8(kDeliveredUnconfirmedText);
    } else if (m_store.hasUnmatchedPurchaseDelivery() || m_store.hasUnconfirmedPurchaseDelivery()) {
        m_s.phase = PurchaseFlowPhase::unknown;
        m_s.message = QString::fromUtf8("已核对到购买记录，当前原订单仍需确认。请查看购买记录和会员有效期，不要重复付款。");
    }
}

// Sorts the failure in a fixed order: platform block, payment held for approval, confirmed
// delivery, then unknown. An unknown failure does not count as unpaid, since the launch may have
// got through.
QCoro::Task<void> PurchaseLaunchSection::handleLaunchFailure(qint64 epoch, std::exception_ptr failure, LaunchAttempt &attempt)
{
    const QPointer<PurchaseLaunchSection> self(this);
    // Tested before the epoch, because handleLaunchBlock has its own work for a session that has
    // moved on.
    if (const std::optional<QString> blocked = applePurchaseBlockCode(failure)) {
        co_await handleLaunchBlock(epoch, *blocked, attempt);
        co_return;
    }
    if (!isCurrentEpoch(epoch))
        co_return;
    // The pending answer is tied to the record only if operation and attempt both match; a record
    // that has since moved to another purchase is not marked.
    const bool heldForApproval = isPaymentFailure(failure, PaymentFailure::pending) && attempt.authorization
        && attempt.launchRecord && m_s.record
        && m_s.record->command.operationId() == attempt.launchRecord->command.operationId()
        && m_s.record->attemptId == attempt.authorization->attemptId;
    if (heldForApproval) {
        PurchaseJournalRecord::Changes pending;
        pending.applePendingAttemptId = attempt.authorization->attemptId;
        const PurchaseJournalRecord marked = m_s.record->copy(pending);
        bool written = true;
        try {
            co_await m_store.persist(marked);
        } catch (...) {
            written = false;
        }
        if (!self)
            co_return;
        if (!written)
            m_s.record = marked; // the approval is known even when the store failed
        if (isCurrentEpoch(epoch)) {
            m_s.phase = PurchaseFlowPhase::awaitingVerification;
            m_s.message = QString::fromUtf8("Apple 购买请求等待确认，请核对原单或查看购买帮助；请勿重复付款。");
            m_s.pendingOperationId = m_s.record->command.operationId();
        }
        co_return;
    }
    if (m_store.hasConfirmedPurchaseDelivery()) {
        m_s.phase = PurchaseFlowPhase::delivered;
        m_s.message = QString::fromUtf8(kDeliveredUnconfirmedText);
        co_return;
    }
    m_s.phase = PurchaseFlowPhase::unknown;
    m_s.message = QString::fromUtf8("渠道调起结果待核验，请查询原单");
    if (m_s.record)
        m_s.pendingOperationId = m_s.record->command.operationId();
}

// Without an authorization only the text is shown. With one, the cancellation is stored, reported
// and followed by a read of the order. An earlier epoch touches the journal alone and leaves the
// shared state as it is.
QCoro::Task<void> PurchaseLaunchSection::handleLaunchBlock(qint64 epoch, QString code, LaunchAttempt &attempt)
{
    const QPointer<PurchaseLaunchSection> self(this);
    if (!isCurrentEpoch(epoch)) {
        // The session moved on; the journal still learns that this launch never paid.
        if (attempt.launchRecord) {
            try {
                co_await m_store.journal().recordKnownCancellation(*attempt.launchRecord, code);
            } catch (...) {
            }
        }
        co_return;
    }
    m_s.pendingOperationId.reset();
    // The outcome is published only for the operation that was launched. The cancelled code gives
    // cancelled, any other code notStarted.
    if (attempt.launchRecord && m_s.record && m_s.record->command.operationId() == attempt.launchRecord->command.operationId()) {
        m_facts.attemptOutcome = code == QLatin1String(kCancelledCode) ? PurchaseAttemptOutcome::cancelled : PurchaseAttemptOutcome::notStarted;
        m_facts.attemptOutcomeOperationId = attempt.launchRecord->command.operationId();
        m_facts.attemptOutcomeEpoch = epoch;
    }
    const QString blockText = applePurchaseBlockText(code);
    const QString stillOpenText = blockText + QString::fromUtf8("原订单状态仍待同步，请查询原单。");
    if (attempt.authorization && m_s.record) {
        PurchaseJournalRecord::Changes cancellation;
        cancellation.stage = QString::fromLatin1(PurchaseJournalStage::kCancellationPending);
        cancellation.attemptId = attempt.authorization->attemptId;
        cancellation.cancellationReason = code;
        const PurchaseJournalRecord known = m_s.record->copy(cancellation);
        // Kept in memory before the write. persistKnownCancellation clears it after a successful
        // store, so a failed write leaves the cancellation at hand.
        m_facts.pendingCancellation = known;
        m_facts.pendingCancellationEpoch = epoch;
        bool carried = true;
        try {
            co_await persistKnownCancellation(known);
            if (self && isCurrentEpoch(epoch))
                co_await completeKnownCancellation();
        } catch (...) {
            carried = false;
        }
        if (!self || !isCurrentEpoch(epoch))
            co_return;
        // A cancellation carried through leaves what its completion showed (a reopened window, or the
        // cancellation still to synchronise); one that could not be stored or reported says the order is open.
        if (!carried) {
            m_s.phase = PurchaseFlowPhase::unknown;
            m_s.message = stillOpenText;
        }
        co_return;
    }
    m_s.message = blockText;
    // No attempt was made this time, but an earlier cancellation may still be unsettled, and then
    // the order must not look closed.
    if (m_store.hasUnresolved() && m_store.hasKnownCancellation()) {
        m_s.phase = PurchaseFlowPhase::unknown;
        m_s.message = stillOpenText;
    }
}

// If the store throws, the reset is skipped and the exception reaches the caller, so the pending
// copy remains.
QCoro::Task<void> PurchaseLaunchSection::persistKnownCancellation(PurchaseJournalRecord record)
{
    const QPointer<PurchaseLaunchSection> self(this);
    const qint64 epoch = m_s.privateEpoch;
    co_await m_store.persist(std::move(record));
    if (self && isCurrentEpoch(epoch)) {
        m_facts.pendingCancellation.reset();
        m_facts.pendingCancellationEpoch.reset();
    }
}

// Does nothing unless the record is in the cancellation stage, so the cancellation has to be
// stored first. A failed report is passed over and the order read decides; a failed read goes to
// the caller.
QCoro::Task<void> PurchaseLaunchSection::completeKnownCancellation()
{
    m_s.pendingOperationId.reset();
    const qint64 epoch = m_s.privateEpoch;
    if (!m_s.record || m_s.record->stage != QLatin1String(PurchaseJournalStage::kCancellationPending))
        co_return;
    const QPointer<PurchaseLaunchSection> self(this);
    const PurchaseJournalRecord held = *m_s.record;
    const bool windowed = m_store.windowedOriginal();
    const auto *windowedReport = purchaseChannelCapability<WindowedPurchaseAttemptCancellationAdapter>(m_store.adapter());
    const auto *plainReport = purchaseChannelCapability<PurchaseAttemptCancellationAdapter>(m_store.adapter());
    // The adapter must support the report that fits the order's kind; supporting the other one
    // does not help.
    const bool canReport = windowed ? windowedReport != nullptr : plainReport != nullptr;
    // The stage is left as it is, so a later continuation or order read still finds the
    // cancellation pending.
    if (!held.intentId || !held.attemptId || !held.orderId || !canReport) {
        m_s.phase = PurchaseFlowPhase::unknown;
        m_s.message = QString::fromUtf8("本次未发起购买，原单取消尚未完成，请保留原单并稍后重试。");
        co_return;
    }
    const QString reason = held.cancellationReason.value_or(QString::fromLatin1(kNotStartedCode));
    try {
        // The windowed report carries the reason: apple_purchase_cancelled becomes user_cancelled,
        // everything else not_started. The plain report carries none.
        if (windowed) {
            const QString outcome = reason == QLatin1String(kCancelledCode) ? QStringLiteral("user_cancelled") : QStringLiteral("not_started");
            co_await windowedReport->recordWindowedAttemptOutcome(*held.attemptId, *held.intentId, outcome);
        } else {
            co_await plainReport->cancelUnstartedAttempt(*held.attemptId, *held.intentId);
        }
    } catch (...) {
        // The server learns of the attempt from the order read below as well.
    }
    if (!self || !isCurrentEpoch(epoch))
        co_return;
    const auto readOrderLink = m_links.readOrder;
    co_await readOrderLink(*held.orderId);
    if (!self || !isCurrentEpoch(epoch))
        co_return;

    const std::optional<std::chrono::milliseconds> left = m_store.originalPaymentRemaining();
    // The server must name this very attempt as resolved, otherwise an older answer could reopen
    // the order. held.attemptId is known to be set, so two empty ids cannot match.
    const bool reopened = windowed && m_s.orderFresh && m_s.order && isFixedWindowIntentPolicy(m_s.order->intentPolicy)
        && m_s.order->resolvedAttemptId == held.attemptId && m_s.order->canContinue
        && m_s.order->stage == QLatin1String("ready_to_launch") && !m_s.order->windowExpired && left && *left > 0ms;
    if (reopened) {
        m_s.launchAuthorization.reset();
        // Clears the attempt together with the stage, so the next continuation prepares a new
        // launch with a new operation id.
        PurchaseJournalRecord::Changes open;
        open.stage = QStringLiteral("ready_to_launch");
        open.clearLaunchAttempt = true;
        co_await m_store.persist(m_s.record->copy(open));
        if (!self || !isCurrentEpoch(epoch))
            co_return;
        m_s.phase = PurchaseFlowPhase::readyToLaunch;
        m_s.message = QString::fromUtf8(reason == QLatin1String(kCancelledCode)
                ? "本次付款已取消，原订单仍可在有效时间内继续付款。"
                : "本次未发起付款，原订单仍可在有效时间内继续付款。");
        co_return;
    }
    // Orders without a window always end here, as do windowed ones that did not reopen.
    const bool unresolved = m_store.hasUnresolved();
    m_s.message = applePurchaseBlockText(reason)
        + (unresolved ? QString::fromUtf8("原单取消尚待同步，可重试取消原单。") : QString());
    if (unresolved)
        m_s.phase = PurchaseFlowPhase::unknown;
}
