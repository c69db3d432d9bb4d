// The purchase engine's original operation: a new purchase, the journal read, the query of the stored original,
// the retry of a write the server reported as missing, adoption of a server order and the pending re-check.
// Continuing payment and known cancellations are the launch section's.
#include "services/payment/purchase_original_section.h"

#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_purchase_repository.h"
#include "services/payment/purchase_channel.h"
#include "utils/json_read.h"

#include <QPointer>

namespace {

QString originalText(const char *text)
{
    return QString::fromUtf8(text);
}

// The reply carries no verdict in these two states, so both callers accept it without checking its
// kind. A decided reply has to carry the expected kind.
bool undecidedOperation(const PurchaseOperation &operation)
{
    return operation.state == QLatin1String("not_found") || operation.state == QLatin1String("unknown");
}

// Starting from an explicit object makes an empty map come out as {} and not as null.
Json adoptionLegalVersions(const MembershipTextMap &versions)
{
    Json object = Json::object();
    for (const auto &[name, version] : versions)
        object[JsonRead::toStd(name)] = JsonRead::toStd(version);
    return object;
}

} // namespace

PurchaseOriginalSection::PurchaseOriginalSection(PurchaseStore &store)
    : PurchaseSection(store)
{
}

// Runs under the busy flag and sets journalRead only after a successful read. A failed read
// therefore leaves it false, and the next action that needs the journal reads it again.
QCoro::Task<void> PurchaseOriginalSection::readJournalOnce()
{
    // The epoch is taken before the first suspension and compared after each await, so a result
    // that belongs to an earlier session is not written into the present one.
    const qint64 epoch = m_s.privateEpoch;
    if (!isCurrentEpoch(epoch) || m_s.running || m_s.querying || m_facts.journalRead)
        co_return;
    // The section can be destroyed while the coroutine is suspended. The pointer is tested after
    // an await, before any member is touched again.
    const QPointer<PurchaseOriginalSection> self(this);
    m_s.running = true;
    notify();
    try {
        auto reading = m_store.journal().read(m_store.journalScope());
        std::optional<PurchaseJournalRecord> record = co_await std::move(reading);
        if (!self)
            co_return;
        if (m_s.privateEpoch == epoch) {
            m_s.record = std::move(record);
            m_facts.journalRead = true;
            // An empty journal settles the phase here. With a record the phase stays as it is,
            // because the query that recover() starts next decides it.
            if (!m_s.record) {
                m_s.phase = PurchaseFlowPhase::idle;
                m_s.message.reset();
            }
        }
    } catch (...) {
        if (!self)
            co_return;
        // With journalRead still false, purchase() and adoptOriginalOrder() stop at their second
        // guard instead of starting while it is unknown whether an original is stored.
        if (isCurrentEpoch(epoch)) {
            m_s.phase = PurchaseFlowPhase::error;
            m_s.message = originalText("无法安全读取原购买记录，请稍后重试");
        }
    }
    // The flag is released even when the epoch has changed, since the guards of the other actions
    // would otherwise keep refusing.
    m_s.running = false;
    notify();
}

QCoro::Task<void> PurchaseOriginalSection::recover()
{
    const qint64 epoch = m_s.privateEpoch;
    if (!isCurrentEpoch(epoch) || m_s.running || m_s.querying)
        co_return;
    const QPointer<PurchaseOriginalSection> self(this);
    if (!m_facts.journalRead) {
        co_await readJournalOnce();
        if (!self || m_s.privateEpoch != epoch)
            co_return;
    }
    // readJournalOnce() has released the running flag by now. The caller gets control back only
    // after the query too, so it must check its own conditions again.
    if (isCurrentEpoch(epoch) && m_s.record)
        co_await queryHeldOriginal();
}

// The order is fixed: journal read, unresolved check, record stored, intent sent, reply accepted.
// Each step relies on the one before it, and the running flag stays set from the storing until the
// reply has been dealt with.
QCoro::Task<void> PurchaseOriginalSection::purchase(PurchaseCommand command)
{
    const qint64 epoch = m_s.privateEpoch;
    if (!current() || m_s.running || m_s.querying || !m_store.adapter().supportsPurchase() || !m_store.purchaseEnabled())
        co_return;
    const QPointer<PurchaseOriginalSection> self(this);
    if (!m_facts.journalRead) {
        co_await recover();
        if (!self)
            co_return;
    }
    // recover() may have suspended for long and may have queried a stored original, so the first
    // guard no longer counts. An unresolved original blocks a second purchase, and a false
    // journalRead means that the read failed.
    if (!isCurrentEpoch(epoch) || !m_facts.journalRead || m_s.running || m_s.querying || m_store.hasUnresolved())
        co_return;

    // An authorization left from an earlier launch must not be taken for one of the new purchase.
    m_s.launchAuthorization.reset();
    m_s.running = true;
    m_s.phase = PurchaseFlowPhase::creating;
    m_s.message.reset();
    m_s.pendingOperationId.reset();
    notify();

    try {
        // The command is stored before the server hears of it. If the app ends after the request
        // was sent, the journal still holds the operation id under which the outcome can be
        // queried. Only scope, command and stage are known at this point, so the other fields stay
        // empty.
        PurchaseJournalRecord creating { m_store.journalScope(), command, QStringLiteral("intent_creating"), {}, {}, {},
            {}, {}, {}, {} };
        auto persisting = m_store.persist(std::move(creating));
        co_await std::move(persisting);
    } catch (...) {
        if (!self)
            co_return;
        // No request has been sent yet, so this is a plain error and not an unknown outcome, and
        // there is no operation to query.
        m_s.running = false;
        if (isCurrentEpoch(epoch)) {
            m_s.phase = PurchaseFlowPhase::error;
            m_s.message = originalText("无法安全保存原购买记录，本次未发起购买");
        }
        notify();
        co_return;
    }
    if (!self)
        co_return;
    // The session changed while the record was being stored. The intent is not sent, and only the
    // busy flag is released.
    if (!isCurrentEpoch(epoch)) {
        m_s.running = false;
        notify();
        co_return;
    }

    try {
        auto creating = m_store.repository().createIntent(command);
        PurchaseOperation reply = co_await std::move(creating);
        if (!self)
            co_return;
        if (isCurrentEpoch(epoch))
            co_await acceptOperation(std::move(reply));
    } catch (...) {
        if (!self)
            co_return;
        // The exception may come from the request or from acceptOperation(), so the server may
        // already have created the intent. A timeout after the server did its work looks the same
        // as a request that never arrived, hence the unknown phase and the operation id kept for a
        // query.
        if (isCurrentEpoch(epoch)) {
            m_s.phase = PurchaseFlowPhase::unknown;
            m_s.message = originalText("创建结果待核验，请查询原操作");
            m_s.pendingOperationId = command.operationId();
        }
    }
    if (!self)
        co_return;
    m_s.running = false;
    notify();
}

// Takes the reply of a new intent, of an intent query and of a repeated intent. A rejection ends
// the record, a reply without an order leaves the outcome open, and a reply with an order leads on
// to the order read. What it throws is shown by the action that called it.
QCoro::Task<void> PurchaseOriginalSection::acceptOperation(PurchaseOperation operation)
{
    const qint64 epoch = m_s.privateEpoch;
    // The reply must answer the stored command. This is checked before anything is changed, so a
    // foreign reply leaves the state as it was.
    if (!m_s.record || operation.operationId != m_s.record->command.operationId())
        std::rethrow_exception(purchaseStateError("operation mismatch"));
    const bool undecided = undecidedOperation(operation);
    if (!undecided && operation.kind != QStringLiteral("create_purchase_intent"))
        std::rethrow_exception(purchaseStateError("operation kind mismatch"));
    // This is what lets retryHeldWrite() send the intent again. Any state other than not_found
    // clears it.
    m_facts.intentNotFound = operation.state == QLatin1String("not_found");

    if (operation.state == QLatin1String("rejected")) {
        m_s.phase = PurchaseFlowPhase::stopped;
        m_s.message = originalText("原购买请求已被拒绝，请查看最新条件");
        PurchaseJournalRecord::Changes terminal;
        terminal.stage = QString::fromLatin1(PurchaseJournalStage::kTerminal);
        // If storing the terminal stage fails, the exception reaches the calling action, which
        // replaces the stopped phase set above with the unknown one.
        co_await m_store.persist(m_s.record->copy(terminal));
        co_return;
    }
    // Besides not_found and unknown, this takes any other state that names no order. The operation
    // id is offered for a later query and nothing is sent again here.
    if (!operation.orderId) {
        m_s.phase = PurchaseFlowPhase::unknown;
        m_s.message = originalText("原操作仍待核验，不会重复创建购买");
        m_s.pendingOperationId = m_s.record->command.operationId();
        co_return;
    }
    const QPointer<PurchaseOriginalSection> self(this);
    const QString orderId = *operation.orderId;
    // The ids are stored before the order is read. If that read fails, the next queryHeldRecord()
    // finds an order id and reads the order directly instead of asking for the intent decision
    // again.
    PurchaseJournalRecord::Changes named;
    named.orderId = orderId;
    named.intentId = operation.intentId;
    co_await m_store.persist(m_s.record->copy(named));
    if (self && isCurrentEpoch(epoch)) {
        // The local copy keeps the callable alive while its coroutine is suspended, because
        // m_links goes away with the section. The other awaited links are copied for the same
        // reason.
        const auto readOrderLink = m_links.readOrder;
        co_await readOrderLink(orderId);
    }
}

QCoro::Task<void> PurchaseOriginalSection::queryOriginal()
{
    if (!current() || m_s.running || m_s.querying)
        co_return;
    // recover() ends with the query of the held record itself, so neither branch needs a second
    // query after it.
    if (m_facts.journalRead)
        co_await queryHeldOriginal();
    else
        co_await recover();
}

// Does not refuse when running is set, because refreshPendingPurchase() calls it while holding
// that flag. It has its own flag, querying, which keeps two queries from overlapping.
QCoro::Task<void> PurchaseOriginalSection::queryHeldOriginal()
{
    if (!current() || m_s.querying || !m_s.record)
        co_return;
    const QPointer<PurchaseOriginalSection> self(this);
    m_s.queryError = nullptr;
    m_s.querying = true;
    const qint64 epoch = m_s.privateEpoch;
    // Permission to retry must come from the answer to this query. The facts are cleared first, so
    // a query that fails leaves no retry open on the strength of an older answer.
    m_facts.intentNotFound = false;
    m_facts.launchNotFound = false;
    m_facts.restoreRetryable = false;
    // Both values are taken now because the record may have been replaced or dropped by the time a
    // failure is shown.
    const bool restore = PurchaseStore::isRestoreCommand(m_s.record->command);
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
        // A denial comes first since it hides the private state. After that, a restore reports
        // through its own texts, and a purchase becomes unknown with its operation id offered for
        // another query.
        if (showOriginalDenied(failure, restore)) {
            // hidden
        } else if (restore) {
            m_links.showRestoreQueryFailure(failure);
        } else {
            m_s.phase = PurchaseFlowPhase::unknown;
            m_s.message = originalText("原单状态暂时未知，请稍后再查");
            m_s.pendingOperationId = operationId;
        }
    }
    m_s.querying = false;
    notify();
}

// The record decides what is read, and the first match wins: a pending cancellation, a restore, an
// intent without an order, and otherwise the order, with the launch operation read before it if
// one was being prepared. The caller must have made sure that a record is held.
QCoro::Task<void> PurchaseOriginalSection::queryHeldRecord(qint64 epoch)
{
    const QPointer<PurchaseOriginalSection> self(this);
    // A copy, because m_s.record can change during the awaits below.
    const PurchaseJournalRecord held = *m_s.record;
    if (held.stage == QLatin1String(PurchaseJournalStage::kCancellationPending)) {
        const auto completeKnownCancellationLink = m_links.completeKnownCancellation;
        co_await completeKnownCancellationLink();
        co_return;
    }
    if (PurchaseStore::isRestoreCommand(held.command)) {
        const auto queryRestoreOriginalLink = m_links.queryRestoreOriginal;
        co_await queryRestoreOriginalLink(epoch);
        co_return;
    }
    if (!held.orderId) {
        const QString operationId = held.command.operationId();
        auto reading = m_store.windowedOriginal() ? m_store.repository().readWindowedIntentDecision(operationId)
                                                  : m_store.repository().readIntentDecision(operationId);
        PurchaseOperation reply = co_await std::move(reading);
        if (self && isCurrentEpoch(epoch))
            co_await acceptOperation(std::move(reply));
        co_return;
    }
    // The launch operation is read first, so its authorization and attempt id are in place before
    // the order read shows a phase.
    if (held.stage == QLatin1String(PurchaseJournalStage::kLaunchPreparing) && held.launchOperationId) {
        co_await readLaunchPreparation(epoch);
        if (!self)
            co_return;
    }
    // The live record is checked here and not the copy, since it may have been replaced or removed
    // during the await above.
    if (!isCurrentEpoch(epoch) || !m_s.record || !m_s.record->orderId)
        co_return;
    const auto readOrderLink = m_links.readOrder;
    co_await readOrderLink(*m_s.record->orderId);
    if (!self || !isCurrentEpoch(epoch))
        co_return;
    // An expired authorization is dropped once the order read leaves the record ready to launch.
    // An expiry equal to the present moment already counts as expired; one a moment later is kept.
    // In other stages it is left alone.
    if (m_s.launchAuthorization && m_s.launchAuthorization->expiresAt <= m_store.authorizationNow() && m_s.record
        && m_s.record->stage == QLatin1String(PurchaseJournalStage::kReadyToLaunch))
        m_s.launchAuthorization.reset();
}

// Dereferences the launch operation id unchecked, so it may be called only for a record that has
// one, as queryHeldRecord() ensures.
QCoro::Task<void> PurchaseOriginalSection::readLaunchPreparation(qint64 epoch)
{
    const QPointer<PurchaseOriginalSection> self(this);
    const QString launchOperationId = *m_s.record->launchOperationId;
    auto reading = m_store.windowedOriginal() ? m_store.repository().readWindowedOperation(launchOperationId)
                                              : m_store.repository().readOperation(launchOperationId);
    PurchaseOperation reply = co_await std::move(reading);
    if (!self || !isCurrentEpoch(epoch))
        co_return;
    if (reply.operationId != launchOperationId)
        std::rethrow_exception(purchaseStateError("launch operation mismatch"));
    if (!undecidedOperation(reply) && reply.kind != QLatin1String("prepare_purchase_launch")
        && reply.kind != QLatin1String("prepare_launch"))
        std::rethrow_exception(purchaseStateError("launch kind mismatch"));
    // A missing launch operation opens the launch branch of retryHeldWrite(). This is set before
    // the early return below, which not_found also takes.
    m_facts.launchNotFound = reply.state == QLatin1String("not_found");
    // Only a succeeded operation with an authorization changes the launch. Any other valid reply
    // leaves it to the following order read to show where the purchase stands.
    if (reply.state != QLatin1String("succeeded") || !reply.launchAuthorization || !m_s.record)
        co_return;
    m_s.launchAuthorization = reply.launchAuthorization;
    PurchaseJournalRecord::Changes attempt;
    attempt.attemptId = reply.launchAuthorization->attemptId;
    co_await m_store.persist(m_s.record->copy(attempt));
}

// Holds running, not querying, while the write is repeated. Failures are sorted as in
// queryHeldOriginal(), but no operation id is newly offered and queryError is left as it was.
QCoro::Task<void> PurchaseOriginalSection::retryOriginal()
{
    const qint64 epoch = m_s.privateEpoch;
    if (!isCurrentEpoch(epoch) || !m_store.canRetryOriginal() || !m_s.record)
        co_return;
    const QPointer<PurchaseOriginalSection> self(this);
    const bool restore = PurchaseStore::isRestoreCommand(m_s.record->command);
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
            m_links.showRestoreRetryFailure(failure);
        } else {
            m_s.phase = PurchaseFlowPhase::unknown;
            m_s.message = originalText("原请求结果仍待核验，请继续查询原操作");
        }
    }
    m_s.running = false;
    notify();
}

// At most one write is repeated, chosen in this order: a known cancellation, the restore
// registration, the intent, the launch preparation. If no case fits, nothing is sent and the
// caller just releases its flag.
QCoro::Task<void> PurchaseOriginalSection::retryHeldWrite(qint64 epoch)
{
    const QPointer<PurchaseOriginalSection> self(this);
    // This cancellation is known but not yet in the journal, so it is stored first and completed
    // after that. If storing throws, completing is not tried.
    if (const std::optional<PurchaseJournalRecord> cancellation = m_store.cancellationAwaitingPersistence()) {
        const auto persistKnownCancellationLink = m_links.persistKnownCancellation;
        co_await persistKnownCancellationLink(*cancellation);
        if (self && isCurrentEpoch(epoch)) {
            const auto completeKnownCancellationLink = m_links.completeKnownCancellation;
            co_await completeKnownCancellationLink();
        }
        co_return;
    }
    const PurchaseJournalRecord held = *m_s.record;
    if (held.stage == QLatin1String(PurchaseJournalStage::kCancellationPending)) {
        const auto completeKnownCancellationLink = m_links.completeKnownCancellation;
        co_await completeKnownCancellationLink();
        co_return;
    }
    if (m_facts.restoreRetryable && PurchaseStore::isRestoreCommand(held.command)) {
        const auto retryRestoreRegistrationLink = m_links.retryRestoreRegistration;
        co_await retryRestoreRegistrationLink(epoch);
        co_return;
    }
    if (m_facts.intentNotFound && !held.orderId) {
        // Cleared before sending, so a lost reply does not leave the retry open. Another one needs
        // a fresh not_found, either from this reply through acceptOperation() or from a later
        // query.
        m_facts.intentNotFound = false;
        // The stored command under its stored operation id: the server answers with the first outcome.
        auto sending = m_store.repository().createIntent(held.command);
        PurchaseOperation reply = co_await std::move(sending);
        if (self && isCurrentEpoch(epoch))
            co_await acceptOperation(std::move(reply));
        co_return;
    }
    if (m_facts.launchNotFound && held.intentId && held.launchOperationId && held.launchConfirmationRevision) {
        m_facts.launchNotFound = false;
        auto preparing = m_store.repository().prepareLaunch(*held.intentId, m_store.launchPreparationCommand());
        PurchaseLaunchAuthorization authorization = co_await std::move(preparing);
        if (!self || !isCurrentEpoch(epoch))
            co_return;
        // The new authorization is only kept and shown. The launch itself waits for the user to
        // confirm again.
        m_s.launchAuthorization = std::move(authorization);
        m_s.phase = PurchaseFlowPhase::readyToLaunch;
        m_s.message = originalText("原授权已核验，请再次确认后继续");
    }
}

QCoro::Task<bool> PurchaseOriginalSection::adoptOriginalOrder(QString orderId)
{
    if (!current() || m_s.running || m_s.querying)
        co_return false;
    const qint64 epoch = m_s.privateEpoch;
    const QPointer<PurchaseOriginalSection> self(this);
    if (!m_facts.journalRead) {
        co_await recover();
        if (!self)
            co_return false;
    }
    // recover() may have brought up a stored original or failed to read the journal. In both cases
    // the order must not be adopted over it.
    if (!isCurrentEpoch(epoch) || !m_facts.journalRead || m_s.running || m_s.querying || m_store.hasUnresolved())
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
    // The steps may have thrown at any point, even after the journal accepted the order. The
    // result is therefore false and the user is asked to fetch the original again.
    if (failure && isCurrentEpoch(epoch)) {
        adopted = false;
        if (isMembershipAccessDenial(failure)) {
            showAccessDenied("原单暂时无法安全关联，请重新获取原购买记录");
        } else {
            m_s.phase = PurchaseFlowPhase::unknown;
            m_s.message = originalText("原单暂时无法安全关联，请重新获取原购买记录");
        }
    }
    m_s.running = false;
    notify();
    co_return adopted;
}

// Reads the order, checks it, stores it if the journal is free, and then reads it again as the
// local original. False without an exception means that the order was not adopted or could not be
// read fresh.
QCoro::Task<bool> PurchaseOriginalSection::adoptSteps(qint64 epoch, QString orderId)
{
    const QPointer<PurchaseOriginalSection> self(this);
    const auto readOrderLink = m_links.readOrder;
    co_await readOrderLink(orderId);
    if (!self || !isCurrentEpoch(epoch) || !m_s.orderFresh || !m_s.order)
        co_return false;
    // The copy keeps the confirmed values steady, since the second read below may replace
    // m_s.order.
    const MembershipPurchaseOrder order = *m_s.order;
    // The unresolved check is repeated because the order read suspended. adoptableOrder() must
    // also vouch for the operation id and catalog revision, which are dereferenced below.
    if (!m_facts.journalRead || m_store.hasUnresolved() || !PurchaseStore::adoptableOrder(order)) {
        m_s.message = originalText("原单尚不能继续，请核对原购买状态");
        co_return false;
    }

    // The command is rebuilt from the terms recorded in the order, not from the present catalog,
    // and it carries the order's own operation id. Later queries and retries thus refer to the
    // operation the server already knows.
    Json payload { { "product_id", JsonRead::toStd(order.productId) },
        { "channel", JsonRead::toStd(MembershipPurchaseWire::channelWire(order.channel)) },
        { "catalog_revision", JsonRead::toStd(*order.confirmationCatalogRevision) },
        { "legal_versions", adoptionLegalVersions(order.confirmationLegalVersions) } };
    // The key is left out when the order has no policy; it is not sent as null.
    if (order.intentPolicy)
        payload["intent_policy"] = JsonRead::toStd(*order.intentPolicy);
    PurchaseJournalRecord adoption { m_store.journalScope(), PurchaseCommand(*order.operationId, std::move(payload)),
        QString::fromLatin1(PurchaseJournalStage::kReadyToLaunch), order.orderId, order.intentId, {}, {}, {}, {}, {} };
    // The record is passed without a move because it becomes the held record further down, once
    // the journal has taken it.
    auto adopting = m_store.journal().adoptOriginalIfAvailable(adoption);
    const bool stored = co_await std::move(adopting);
    if (!self || !isCurrentEpoch(epoch))
        co_return false;
    if (!stored) {
        // Another original is stored meanwhile: the next action reads the journal again.
        m_facts.journalRead = false;
        m_s.message = originalText("已有原购买记录待核对，请先重新获取原单");
        co_return false;
    }

    // Memory follows only after the journal has accepted the record. What earlier originals left
    // behind is then cleared, so no old retry, authorization or restore progress is applied to the
    // adopted order.
    m_s.record = std::move(adoption);
    m_s.queryError = nullptr;
    m_s.launchAuthorization.reset();
    m_facts.intentNotFound = false;
    m_facts.launchNotFound = false;
    m_facts.restoreRetryable = false;
    m_s.pendingOperationId.reset();
    m_store.forgetRestoreProgress();
    // The first read happened before this order was the journal's own. This one runs with the
    // record in place, so the order can also be mirrored into it.
    co_await readOrderLink(order.orderId);
    if (!self)
        co_return false;
    co_return isCurrentEpoch(epoch) && m_s.orderFresh;
}

QCoro::Task<void> PurchaseOriginalSection::refreshPendingPurchase()
{
    if (!m_store.canRefreshPendingPurchase())
        co_return;
    // Used below without a null check, so canRefreshPendingPurchase() must hold only for an
    // adapter that has this capability.
    const auto *pending = purchaseChannelCapability<PendingPurchaseStatusAdapter>(m_store.adapter());
    const qint64 epoch = m_s.privateEpoch;
    const QPointer<PurchaseOriginalSection> self(this);
    // Operation and attempt are remembered to make sure, after the wait, that the same purchase is
    // still held. A new attempt under the same operation counts as a different one.
    const QString operationId = m_s.record->command.operationId();
    const std::optional<QString> attemptId = m_s.record->attemptId;
    m_s.running = true;
    m_s.message.reset();
    notify();

    std::exception_ptr refreshFailure;
    try {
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
    // Only a denial ends the re-check here. After any other platform failure the server is still
    // queried, since it may already know the outcome.
    if (refreshFailure && isMembershipAccessDenial(refreshFailure)) {
        showAccessDenied("当前账号无法核对原 Apple 购买，请重新核对账号与访问权限");
        m_s.running = false;
        notify();
        co_return;
    }
    if (isCurrentEpoch(epoch) && m_s.record && m_s.record->command.operationId() == operationId
        && m_s.record->attemptId == attemptId) {
        co_await queryHeldOriginal();
        if (!self)
            co_return;
        if (isCurrentEpoch(epoch) && m_store.hasApplePendingRequest()) {
            // A failed query sets pendingOperationId to this operation, so equality here means
            // that the query gave no answer. If the platform check passed and the order is fresh
            // but the ids are equal, the phase becomes unknown and not awaiting verification.
            const bool stillPending = !refreshFailure && m_s.orderFresh && !m_s.orderReadError
                && m_s.pendingOperationId != operationId;
            if (stillPending) {
                m_s.phase = PurchaseFlowPhase::awaitingVerification;
                m_s.message = originalText("Apple 购买请求仍待确认，请保留原单；未查到交易不代表请求已取消。");
            } else {
                m_s.phase = PurchaseFlowPhase::unknown;
                m_s.message = originalText("原 Apple 购买暂时无法核实，请稍后重试；原单仍保留，本次未发起购买。");
            }
        }
    }
    m_s.running = false;
    notify();
}

bool PurchaseOriginalSection::showOriginalDenied(const std::exception_ptr &failure, bool restore)
{
    // False leaves everything untouched, so the caller goes on to show the failure in its own way.
    if (!isMembershipAccessDenial(failure))
        return false;
    showAccessDenied("当前账号无法读取原购买记录，请重新核对账号与访问权限");
    if (restore)
        m_s.restoreRecoveryReason = RestoreRecoveryReason::permissionDenied;
    return true;
}

void PurchaseOriginalSection::showAccessDenied(const char *message)
{
    // Hiding comes first, so that forgetting the session's state cannot take the new message with
    // it.
    m_links.hidePrivateState();
    m_s.message = QString::fromUtf8(message);
}
