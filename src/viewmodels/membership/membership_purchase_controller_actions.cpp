// The purchase controller's actions that send or resolve a purchase: the new purchase with its command, the
// continuation of the original order, the action message and when it clears itself, retry and result check, the
// new purchase after a closed unpaid order, adoption, re-reading and reconciling one order, order observation and
// the platform's subscription management.
#include "viewmodels/common/screen_action_runner.h"
#include "services/payment/purchase_launch_section.h"
#include "services/payment/purchase_observation_section.h"
#include "services/payment/purchase_orders_section.h"
#include "services/payment/purchase_original_section.h"
#include "services/payment/purchase_restore_section.h"
#include "services/payment/purchase_store.h"
#include "viewmodels/membership/membership_purchase_controller_actions.h"

#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_purchase_repository.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"

namespace {

Json actionLegalVersions(const MembershipTextMap &versions)
{
    // Starting from an object makes an empty map come out as {} and not as null.
    Json map = Json::object();
    for (const auto &[key, value] : versions)
        map[key.toStdString()] = value.toStdString();
    return map;
}

} // namespace

MembershipPurchaseControllerActions::MembershipPurchaseControllerActions(
    MembershipPurchaseControllerContext &context, std::function<QString()> newOperationId)
    : m_context(context)
    , m_newOperationId(std::move(newOperationId))
{
}

// Product, channel, catalog revision and legal versions are all taken from the quote and not from
// the current selection, so the command states what was quoted.
Json MembershipPurchaseControllerActions::purchasePayload(const PurchaseQuote &quote) const
{
    Json payload { { "quote_id", quote.quoteId.toStdString() }, { "product_id", quote.productId.toStdString() },
        { "channel", MembershipPurchaseWire::channelWire(quote.channel).toStdString() }, { "catalog_revision", quote.catalogRevision.toStdString() },
        { "legal_versions", actionLegalVersions(quote.legalVersions) } };
    // The intent policy is added when three things hold together: the platform is iOS, the loaded
    // catalog names the fixed window policy, and that catalog supports transaction links.
    // Otherwise the key is absent.
    if (m_context.platform == MembershipPlatform::ios && m_context.catalog
        && m_context.catalog->purchaseIntentPolicy == QLatin1String(kFixedWindowIntentPolicy)
        && m_context.catalog->transactionLinkSupported)
        payload["intent_policy"] = kFixedWindowIntentPolicy;
    return payload;
}

// Ends an action before a payment is started. Without a message nothing is stored or published,
// which is how a call during a busy moment passes silently. Outside the current scope the message
// is neither stored nor returned.
MembershipPurchaseActionResult MembershipPurchaseControllerActions::purchaseNotStarted(std::optional<QString> message)
{
    if (m_context.current() && message) {
        m_context.actionMessage = message;
        // The message belongs to no operation, so clearResolvedPurchaseActionMessage leaves it
        // standing.
        m_context.actionOperationId.reset();
        m_context.changed();
    }
    return MembershipPurchaseActionResult { false, m_context.current() ? message : std::nullopt, std::nullopt };
}

// The answer after the private epoch moved on during a wait. It changes nothing in the context,
// which may by then describe another session, and reports the message that applies now.
MembershipPurchaseActionResult MembershipPurchaseControllerActions::interruptedPurchaseAction() const
{
    return MembershipPurchaseActionResult { false, m_context.current() ? m_context.availability().message() : std::nullopt,
        std::nullopt };
}

// Judges the journal's record and not the call that just ended. If the record names operation B
// while A is asked for, the result is not started and carries no attempt outcome.
MembershipPurchaseActionResult MembershipPurchaseControllerActions::purchaseActionResult(
    const QString &operationId) const
{
    const PurchaseSnapshot &s = m_context.original();
    const bool ours = s.record && s.record->command.operationId() == operationId;
    MembershipPurchaseActionResult result;
    // A resolved record still counts as started when the flow reached delivery or awaits
    // verification.
    result.started = ours
        && (s.record->unresolved() || s.phase == PurchaseFlowPhase::delivered
            || s.phase == PurchaseFlowPhase::awaitingVerification);
    result.message = m_context.current() ? m_context.availability().message() : std::nullopt;
    if (ours)
        result.attemptOutcome = m_context.coordinator->store().lastAttemptOutcome();
    return result;
}

// The common first half of purchase and continueOriginal. An empty optional means go on; a result
// means the caller must return it unchanged. Both arguments taken by reference or pointer must
// outlive the waits, which holds because the callers await this directly.
QCoro::Task<std::optional<MembershipPurchaseActionResult>> MembershipPurchaseControllerActions::preparePurchaseAction(
    qint64 epoch, const std::function<bool()> &isCurrent, const char *viewChanged)
{
    if (!m_context.current() || m_context.availability().busy() || m_context.refreshing)
        co_return purchaseNotStarted();
    // Taken before the first wait. After each wait the flag is tested before a member is touched,
    // because the section may have ended while the coroutine was suspended.
    const AliveFlag self = m_context.alive.flag();
    m_context.actionMessage.reset();
    // The local copy lives in the coroutine's frame, so the callable and its captures last until
    // the awaited task has finished.
    const auto prepareNewPurchaseLink = m_links.prepareNewPurchase;
    const bool prepared = co_await prepareNewPurchaseLink();
    if (!self)
        co_return MembershipPurchaseActionResult {};
    if (!m_context.isCurrentPrivateEpoch(epoch))
        co_return interruptedPurchaseAction();
    // Preparation that fails is reported with the purchase message held in the context at this
    // point, which may be empty.
    if (!prepared)
        co_return purchaseNotStarted(m_context.purchaseMessage);
    // The returned value is dropped. The callers ask the availability answers afterwards, and
    // these work on the facts held in the context.
    const auto readPurchaseMembershipLink = m_links.readPurchaseMembership;
    (void)co_await readPurchaseMembershipLink();
    if (!self)
        co_return MembershipPurchaseActionResult {};
    if (!m_context.isCurrentPrivateEpoch(epoch))
        co_return interruptedPurchaseAction();
    // Asked after both waits, because the view the user confirmed may have changed during them. An
    // empty callback counts as no, so the callers may later call isCurrent without testing it.
    if (!isCurrent || !isCurrent())
        co_return purchaseNotStarted(QString::fromUtf8(viewChanged));
    co_return std::nullopt;
}

// Prepares, sends a new purchase command, continues with the payment if the resulting original can
// be reviewed, and leaves the closing reads to finishPurchaseAction. Each return before the
// command is sent leaves the coordinator's purchase call unmade.
QCoro::Task<MembershipPurchaseActionResult> MembershipPurchaseControllerActions::purchase(
    std::function<bool()> isCurrent)
{
    const AliveFlag self = m_context.alive.flag();
    // Read before the preparation, so that all later waits are measured against the epoch in which
    // the user acted.
    const qint64 epoch = m_context.privateEpoch();
    if (std::optional<MembershipPurchaseActionResult> stopped
        = co_await preparePurchaseAction(epoch, isCurrent, "展示价格已变化或尚未核实，请重新核对价格并确认"))
        co_return *stopped;
    if (!self)
        co_return MembershipPurchaseActionResult {};
    // Asked again after the preparation, whose reads may have changed the answer. The membership
    // and the quote are dereferenced below without a test, so canPurchase must not answer true
    // while either is empty.
    if (!m_context.current() || !m_context.availability().canPurchase())
        co_return purchaseNotStarted(m_context.availability().purchaseUnavailableReason());
    const QString operationId = m_newOperationId();
    m_context.purchaseDisplayEnvironment = m_context.purchaseMembership->displayEnvironment;
    // Stored before the command is sent, so the context already names this operation while the
    // call is waiting.
    m_context.purchaseOperationId = operationId;
    co_await m_context.coordinator->original().purchase(PurchaseCommand(operationId, purchasePayload(*m_context.quote)));
    if (!self)
        co_return MembershipPurchaseActionResult {};
    // Both the epoch and the accepted agreements are tested again after the command. If the
    // original cannot be reviewed, the payment step is skipped and the action still runs through
    // its normal finish.
    if (m_context.isCurrentPrivateEpoch(epoch) && m_context.availability().canReviewOriginal() && m_context.agreementsAccepted) {
        // The view may have changed while the command was under way. By now an original order may
        // exist, so the text sends the user to it and does not invite a new purchase.
        if (!isCurrent())
            co_return purchaseNotStarted(QStringLiteral("购买确认已变化，本次未发起支付，请核对已有原单"));
        co_await m_context.coordinator->launch().continueOriginal(isCurrent);
        if (!self)
            co_return MembershipPurchaseActionResult {};
    }
    co_return co_await finishPurchaseAction(operationId, epoch);
}

// Continues the payment of the original already in the journal. In contrast to purchase, no new
// operation id is drawn and no command is built here.
QCoro::Task<MembershipPurchaseActionResult> MembershipPurchaseControllerActions::continueOriginal(
    std::function<bool()> isCurrent)
{
    const AliveFlag self = m_context.alive.flag();
    const qint64 epoch = m_context.privateEpoch();
    if (std::optional<MembershipPurchaseActionResult> stopped
        = co_await preparePurchaseAction(epoch, isCurrent, "原购买展示价格已变化或尚未核实，请重新核对原单"))
        co_return *stopped;
    if (!self)
        co_return MembershipPurchaseActionResult {};
    // The record is tested last because its command supplies the operation id below. The reason
    // shown is the one availability gives, with a general text when it gives none.
    if (!m_context.current() || !m_context.availability().canReviewOriginal() || !m_context.agreementsAccepted
        || !m_context.original().record)
        co_return purchaseNotStarted(m_context.availability().purchaseTermsUnavailableReason().value_or(
            QStringLiteral("原购买确认信息已变化，请核对原单后重试")));
    // Reusing the record's id lets finishPurchaseAction recognise the journal's record as its own.
    const QString operationId = m_context.original().record->command.operationId();
    // A missing membership is accepted here and leaves the display environment empty.
    m_context.purchaseDisplayEnvironment
        = m_context.purchaseMembership ? m_context.purchaseMembership->displayEnvironment : std::nullopt;
    m_context.purchaseOperationId = operationId;
    co_await m_context.coordinator->launch().continueOriginal(isCurrent);
    if (!self)
        co_return MembershipPurchaseActionResult {};
    co_return co_await finishPurchaseAction(operationId, epoch);
}

// Ties the message to the operation only while its outcome is unknown. Such a message can be
// removed once the operation is resolved; one without an id stays until something else replaces or
// clears it.
void MembershipPurchaseControllerActions::keepPurchaseActionMessage(
    const std::optional<QString> &kept, const QString &operationId, bool unknown)
{
    m_context.actionMessage = kept;
    m_context.actionOperationId = unknown ? std::optional(operationId) : std::nullopt;
}

// Closes a purchase or a continuation. The coordinator's message is put up at once, the original
// and the membership are read again, and the message is then restored, because those reads may
// have replaced it.
QCoro::Task<MembershipPurchaseActionResult> MembershipPurchaseControllerActions::finishPurchaseAction(
    QString operationId, qint64 epoch)
{
    if (!m_context.isCurrentPrivateEpoch(epoch))
        co_return interruptedPurchaseAction();
    const AliveFlag self = m_context.alive.flag();
    // Copied before the reads, since the coordinator's snapshot can change while they run.
    const std::optional<QString> kept = m_context.original().message;
    const bool unknown = m_context.original().pendingOperationId == operationId;
    if (m_context.current()) {
        keepPurchaseActionMessage(kept, operationId, unknown);
        // The follow-up reads only bring the screen up to date; their failures stay with the coordinator and the
        // read errors the screen shows.
        try {
            // The original is recovered before the wider refresh, which is skipped if the section
            // or the scope ended in between.
            const auto recoverOriginalLink = m_links.recoverOriginal;
            co_await recoverOriginalLink();
            if (self && m_context.current()) {
                const auto refreshAfterTransactionLink = m_links.refreshAfterTransaction;
                co_await refreshAfterTransactionLink();
            }
        } catch (...) {
        }
    }
    if (!self)
        co_return MembershipPurchaseActionResult {};
    if (!m_context.isCurrentPrivateEpoch(epoch))
        co_return interruptedPurchaseAction();
    // After an access denial the purchase message is not put back, so it cannot cover what the
    // denial left in the context.
    if (!isMembershipAccessDenial(m_context.membershipReadError())) {
        keepPurchaseActionMessage(kept, operationId, unknown);
        // The reads may have settled the operation just now; in that case the unknown-outcome
        // message restored a line earlier goes away again.
        clearResolvedPurchaseActionMessage();
    }
    m_context.changed();
    co_return purchaseActionResult(operationId);
}

void MembershipPurchaseControllerActions::clearResolvedPurchaseActionMessage()
{
    if (m_context.actionMessage && m_context.actionOperationId
        && purchaseActionResolved(*m_context.actionOperationId)) {
        m_context.actionMessage.reset();
        m_context.actionOperationId.reset();
    }
}

// Resolution needs proof from the journal. Without an order id the record must be terminal and the
// flow stopped. With one, the order must be fresh, carry the same id, and be verified or belong to
// a stopped flow. A record of another operation proves nothing and gives false.
bool MembershipPurchaseControllerActions::purchaseActionResolved(const QString &operationId) const
{
    const PurchaseSnapshot &s = m_context.original();
    if (!s.record || s.record->command.operationId() != operationId)
        return false;
    if (!s.record->orderId)
        return s.record->stage == QLatin1String(PurchaseJournalStage::kTerminal) && s.phase == PurchaseFlowPhase::stopped;
    return s.orderFresh && s.order && s.order->orderId == *s.record->orderId
        && (s.order->verification == VerificationState::verified || s.phase == PurchaseFlowPhase::stopped);
}

QCoro::Task<void> MembershipPurchaseControllerActions::retryOriginal()
{
    if (!m_context.current() || m_context.availability().busy() || !m_context.coordinator->store().canRetryOriginal())
        co_return;
    // The old message is removed and the change published before the wait, so it does not stand
    // beside the running retry.
    m_context.actionMessage.reset();
    m_context.changed();
    co_await m_context.coordinator->original().retryOriginal();
}

QCoro::Task<void> MembershipPurchaseControllerActions::checkPaymentResult()
{
    if (!m_context.availability().canCheckPaymentResult())
        co_return;
    const AliveFlag self = m_context.alive.flag();
    const qint64 epoch = m_context.privateEpoch();
    m_context.actionMessage.reset();
    m_context.changed();
    // The three ways are tried in order of how much is known: a known cancellation that may be
    // retried is retried, a pending purchase that can be refreshed is refreshed, and what remains
    // is queried. A known cancellation that cannot be retried falls through to the second test.
    if (m_context.coordinator->store().hasKnownCancellation() && m_context.coordinator->store().canRetryOriginal())
        co_await m_context.coordinator->original().retryOriginal();
    else if (m_context.coordinator->store().canRefreshPendingPurchase())
        co_await m_context.coordinator->original().refreshPendingPurchase();
    else
        co_await m_context.coordinator->original().queryOriginal();
    // Skipped after a change of epoch, since the result then belongs to a session that is no
    // longer shown.
    if (self && m_context.isCurrentPrivateEpoch(epoch)) {
        const auto refreshAfterTransactionLink = m_links.refreshAfterTransaction;
        co_await refreshAfterTransactionLink();
    }
}

// Confirms with fresh reads that the held order is still closed and unpaid before a new purchase
// may begin. A true answer also records the order id in repurchaseOrderId for the purchase that
// follows.
QCoro::Task<bool> MembershipPurchaseControllerActions::prepareRepurchase()
{
    const PurchaseSnapshot &before = m_context.original();
    if (!m_context.current() || m_context.availability().busy() || m_context.refreshing || !before.order
        || before.order->purchaseState() != MembershipOrderState::closedUnpaid
        || m_context.coordinator->store().hasUnresolved())
        co_return false;
    const AliveFlag self = m_context.alive.flag();
    const qint64 epoch = m_context.privateEpoch();
    // Order id and operation id are copied here because the snapshot behind the reference may
    // change during the waits. The reference itself is not used after them.
    const QString orderId = before.order->orderId;
    const std::optional<QString> operationId
        = before.record ? std::optional(before.record->command.operationId()) : std::nullopt;
    // Compares as an optional: with no record before and none after, the values are equal, while a
    // record that appears, vanishes or changes operation during a wait makes them differ and stops
    // the repurchase.
    const auto recordOperation = [this]() -> std::optional<QString> {
        const std::optional<PurchaseJournalRecord> &record = m_context.original().record;
        return record ? std::optional(record->command.operationId()) : std::nullopt;
    };
    const auto sameOrder
        = [this, &orderId] { return m_context.original().order && m_context.original().order->orderId == orderId; };
    m_context.clearConfirmation();
    co_await m_context.coordinator->orders().refreshOrder(orderId);
    // Everything tested before the read is tested again on its result, including that no
    // unresolved purchase has appeared. An order that did not come back fresh is refused as well.
    if (!self || !m_context.isCurrentPrivateEpoch(epoch) || !m_context.original().orderFresh || !sameOrder()
        || m_context.original().order->purchaseState() != MembershipOrderState::closedUnpaid
        || m_context.coordinator->store().hasUnresolved() || recordOperation() != operationId)
        co_return false;
    const auto refreshForPurchaseLink = m_links.refreshForPurchase;
    co_await refreshForPurchaseLink();
    if (!self || !m_context.isCurrentPrivateEpoch(epoch) || recordOperation() != operationId || !sameOrder())
        co_return false;
    // Cleared a second time, because the refresh in between may have filled the confirmation
    // again. The user has to confirm the new purchase from the start.
    m_context.clearConfirmation();
    const bool answer = m_context.availability().canStartNewPurchaseAfterClosed();
    if (answer)
        m_context.repurchaseOrderId = orderId;
    // Published for a false answer too, since the confirmation was cleared in both cases.
    m_context.changed();
    co_return answer;
}

// Makes a listed order the coordinator's original, on iOS alone; elsewhere the answer is false and
// nothing changes. Just the id is passed on, so the facts used afterwards are the coordinator's
// and not those of the argument.
QCoro::Task<bool> MembershipPurchaseControllerActions::adoptOriginalOrder(MembershipPurchaseOrder order)
{
    if (!m_context.current() || !m_context.signedIn || m_context.platform != MembershipPlatform::ios
        || m_context.availability().busy() || m_context.refreshing)
        co_return false;
    const AliveFlag self = m_context.alive.flag();
    const qint64 epoch = m_context.privateEpoch();
    m_context.actionMessage.reset();
    m_context.clearConfirmation();
    const bool adopted = co_await m_context.coordinator->original().adoptOriginalOrder(order.orderId);
    if (!self || !m_context.isCurrentPrivateEpoch(epoch) || !adopted || !m_context.original().order)
        co_return false;
    // The selection follows the adopted order, so the cycle and the channel shown match what is to
    // be paid.
    m_context.selectedCycle = m_context.original().order->productId;
    m_context.selectedChannel = m_context.original().order->channel;
    m_context.changed();
    co_return true;
}

QCoro::Task<void> MembershipPurchaseControllerActions::refreshOrder(QString orderId)
{
    // An order whose display the controller does not own is left alone without an error.
    if (m_context.current() && m_context.signedIn && m_context.ownsOrderDisplay(orderId))
        co_await m_context.coordinator->orders().refreshOrder(std::move(orderId));
}

// Takes one of two ways. An order not owned here is loaded and reconciled through the repository,
// leaving the coordinator out. An owned one is first refreshed by the coordinator, then
// reconciled, then refreshed again, followed by the wider refresh, so the screen shows the state
// after the re-check.
QCoro::Task<void> MembershipPurchaseControllerActions::reconcileOrder(QString orderId)
{
    if (!m_context.current() || m_context.availability().busy() || !m_context.signedIn)
        co_return;
    const AliveFlag self = m_context.alive.flag();
    const qint64 epoch = m_context.privateEpoch();
    const QString notReconcilable = QStringLiteral("原单核验通道尚未接入，可继续刷新订单状态");
    // Set before the first wait and taken back at the end. Failures are caught in between, so they
    // reach that end as well.
    m_context.actionRunning = true;
    m_context.purchaseMessage.reset();
    m_context.changed();
    try {
        if (!m_context.ownsOrderDisplay(orderId)) {
            auto reading = m_context.repository->loadOrder(orderId);
            const MembershipPurchaseOrder read = co_await std::move(reading);
            // The answer must carry the id that was asked for; otherwise no reconcile command is
            // sent.
            if (self && m_context.isCurrentPrivateEpoch(epoch) && read.orderId == orderId) {
                if (!read.canReconcile) {
                    m_context.purchaseMessage = notReconcilable;
                } else {
                    auto sending = m_context.repository->reconcileOrder(
                        orderId, PurchaseCommand(m_newOperationId(), Json::object()));
                    (void)co_await std::move(sending);
                }
            }
        } else {
            co_await m_context.coordinator->orders().refreshOrder(orderId);
            // Used after the refresh to make sure that the coordinator still holds this order and
            // that its read came back fresh. If not, no command is sent and no message is set.
            const auto heldFresh = [&] {
                return self && m_context.isCurrentPrivateEpoch(epoch) && m_context.original().orderFresh
                    && m_context.original().order && m_context.original().order->orderId == orderId;
            };
            if (heldFresh()) {
                if (!m_context.original().order->canReconcile) {
                    const auto refreshLink = m_links.refresh;
                    co_await refreshLink();
                    // Set after the refresh and not before it, so that the refresh cannot replace
                    // the message.
                    if (self && m_context.isCurrentPrivateEpoch(epoch))
                        m_context.purchaseMessage = notReconcilable;
                } else {
                    auto sending = m_context.repository->reconcileOrder(
                        orderId, PurchaseCommand(m_newOperationId(), Json::object()));
                    (void)co_await std::move(sending);
                    // The epoch is tested between the steps, so a change of session stops the
                    // remaining reads one by one.
                    if (self && m_context.isCurrentPrivateEpoch(epoch)) {
                        co_await m_context.coordinator->orders().refreshOrder(orderId);
                        if (self && m_context.isCurrentPrivateEpoch(epoch)) {
                            const auto refreshLink = m_links.refresh;
                            co_await refreshLink();
                        }
                    }
                }
            }
        }
    } catch (...) {
        // The failure becomes a message made from the exception, with a fallback saying that the
        // result is unknown, because the command may have reached the server before the failure.
        if (self && m_context.isCurrentPrivateEpoch(epoch))
            m_context.purchaseMessage
                = ScreenActionRunner::messageOf(std::current_exception(), QStringLiteral("原单核验结果未知，请刷新原单"));
    }
    if (!self)
        co_return;
    // Taken back without an epoch test: this call set the flag, and leaving it after a change of
    // epoch would keep the action marked as running.
    m_context.actionRunning = false;
    m_context.changed();
}

// Gives no token when nobody is signed in, the scope has ended or the order's display is not
// owned; stopObserving accepts that empty value.
std::optional<quint64> MembershipPurchaseControllerActions::startObserving(
    const QString &orderId, std::function<bool()> isVisible)
{
    if (!m_context.signedIn || !m_context.current() || !m_context.ownsOrderDisplay(orderId))
        return std::nullopt;
    const AliveFlag self = m_context.alive.flag();
    const quint64 token
        = m_context.coordinator->observation().startObserving(orderId, [this, self, orderId, isVisible = std::move(isVisible)] {
              // The flag comes first because the callback may be asked after the section has
              // ended. Ownership is asked anew on each call, and an empty visibility function
              // counts as not visible.
              return self && m_context.ownsOrderDisplay(orderId) && isVisible && isVisible();
          });
    // Starting and stopping both reschedule the countdown, so it is worked out again whenever the
    // set of observers may have changed.
    m_links.schedulePaymentCountdown();
    return token;
}

void MembershipPurchaseControllerActions::stopObserving(std::optional<quint64> token)
{
    m_context.coordinator->observation().stopObserving(token);
    m_links.schedulePaymentCountdown();
}

// Opens the platform's subscription management and, once that returns, refreshes as after a
// transaction, because the user may have changed the subscription there.
QCoro::Task<void> MembershipPurchaseControllerActions::manage()
{
    if (!m_context.current() || !m_context.availability().canManage())
        co_return;
    const AliveFlag self = m_context.alive.flag();
    const qint64 epoch = m_context.privateEpoch();
    m_context.actionMessage.reset();
    m_context.changed();
    co_await m_context.coordinator->restore().manage();
    if (!self || !m_context.current() || !m_context.isCurrentPrivateEpoch(epoch))
        co_return;
    const auto refreshAfterTransactionLink = m_links.refreshAfterTransaction;
    co_await refreshAfterTransactionLink();
}
