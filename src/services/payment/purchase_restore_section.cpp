// The purchase engine's restore: registering a restore journal-first, the channel's enumeration, reading the
// restore operation back and re-registering the same restore when the server lost it; and the platform's
// subscription management.
#include "services/payment/purchase_restore_section.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_purchase_repository.h"
#include "platform/logging/stack_trace.h"
#include "services/payment/purchase_channel.h"
#include "services/payment/subscription_manage_diagnostics.h"

#include <QPointer>

namespace {

constexpr char kRestoreKind[] = "restore_apple";

QString restoreText(const char *text)
{
    return QString::fromUtf8(text);
}

// True when the record is in one of the listed stages. Without a record the answer is false, so no
// stage-dependent step runs for a missing one.
bool restoreRecordStageIs(
    const std::optional<PurchaseJournalRecord> &record, std::initializer_list<const char *> stages)
{
    if (!record)
        return false;
    for (const char *stage : stages) {
        if (record->stage == QLatin1String(stage))
            return true;
    }
    return false;
}

// An answer that contradicts itself: ours, or a reply the client could not decode.
bool isInconsistentRestoreReply(const std::exception_ptr &error)
{
    // The stored exception is thrown again just to sort it by type. Everything that is not one of
    // the two known kinds, such as a network failure, counts as uncertain and not as inconsistent.
    try {
        std::rethrow_exception(error);
    } catch (const ClientError &failure) {
        return isPaymentFailure(failure, PaymentFailure::invalidRestoreReply);
    } catch (const ApiException &api) {
        return api.type() == ApiExceptionType::invalidResponse;
    } catch (...) {
        return false;
    }
}

// A restore reply that contradicts itself or the request it answers.
[[noreturn]] void rejectRestoreReply()
{
    throw paymentFormatError(PaymentFailure::invalidRestoreReply, QStringLiteral("restore reply contradicts the restore"));
}

// The enumeration has finished on the server: it must be complete and final.
void requireFinishedEnumeration(const MembershipRestoreResult &result)
{
    if (!result.systemComplete || result.outcome() == RestoreOutcome::processing)
        rejectRestoreReply();
}

} // namespace

PurchaseRestoreSection::PurchaseRestoreSection(PurchaseStore &store)
    : PurchaseSection(store)
{
}

void PurchaseRestoreSection::showRestoreDenial()
{
    // The reason and message are set after hiding, so that they outlast it.
    m_links.hidePrivateState();
    m_s.restoreRecoveryReason = RestoreRecoveryReason::permissionDenied;
    m_s.message = restoreText("当前账号无法读取原购买记录，请重新核对账号与访问权限");
}

// A denial overrides the reason and message the caller passed in. For other failures the earlier
// result is dropped, so that an old success is not shown beside an unknown outcome.
void PurchaseRestoreSection::showRestoreFailure(
    const std::exception_ptr &error, RestoreRecoveryReason reason, const char *message)
{
    if (isMembershipAccessDenial(error)) {
        showRestoreDenial();
        return;
    }
    m_s.restoreResult.reset();
    m_facts.restoreOperationId.reset();
    m_s.phase = PurchaseFlowPhase::unknown;
    m_s.restoreRecoveryReason = reason;
    m_s.message = restoreText(message);
}

// Stores a copy of the held record that differs only in its stage. Without a record it does
// nothing, and a storing failure reaches the caller.
QCoro::Task<void> PurchaseRestoreSection::storeRestoreStage(const char *stage)
{
    if (!m_s.record)
        co_return;
    PurchaseJournalRecord::Changes changes;
    changes.stage = QString::fromLatin1(stage);
    co_await m_store.persist(m_s.record->copy(changes));
}

// Runs journal, registration, platform enumeration and query in one go under the running flag. If
// the epoch changes on the way, the remaining steps are skipped and only the flag is released.
QCoro::Task<void> PurchaseRestoreSection::restore()
{
    const qint64 epoch = m_s.privateEpoch;
    if (!isCurrentEpoch(epoch) || m_s.running || m_s.querying || !m_store.adapter().supportsRestore())
        co_return;
    const QPointer<PurchaseRestoreSection> self(this);
    if (!m_facts.journalRead) {
        const auto recoverLink = m_links.recover;
        co_await recoverLink();
        if (!self)
            co_return;
    }
    // Recovery may have found an unresolved original or failed to read the journal. Either one
    // stops a new restore.
    if (!isCurrentEpoch(epoch) || !m_facts.journalRead || m_s.running || m_s.querying || m_store.hasUnresolved())
        co_return;

    m_s.running = true;
    m_facts.restoreRetryable = false;
    m_store.forgetRestoreProgress();
    m_s.message.reset();
    notify();

    // One command serves both the journal and the server, so the registration can later be looked
    // up or repeated under the same operation id.
    const PurchaseCommand command(m_store.newOperationId(), Json { { "kind", kRestoreKind } });
    try {
        PurchaseJournalRecord registering { m_store.journalScope(), command, QString::fromLatin1(PurchaseJournalStage::kRestoreRegistering),
            {}, {}, {}, {}, {}, {}, {} };
        // Stored before the server is asked. If the reply is lost, the registering stage shows
        // that a registration may exist.
        co_await m_store.persist(std::move(registering));
        if (!self)
            co_return;
        if (isCurrentEpoch(epoch)) {
            auto registeringRestore = m_store.repository().registerRestore(command);
            MembershipRestoreResult reply = co_await std::move(registeringRestore);
            if (!self)
                co_return;
            if (isCurrentEpoch(epoch)) {
                // True means that the platform still has to enumerate. False means the restore is
                // already settled, or the session has changed.
                const bool enumerate = co_await acceptRestoreRegistration(std::move(reply));
                if (!self)
                    co_return;
                if (enumerate && isCurrentEpoch(epoch))
                    co_await enumerateRestore();
            }
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self)
            co_return;
        if (isCurrentEpoch(epoch)) {
            // The stage tells how far the restore got. In the requested stage the platform may
            // already have been called, so the system restore is uncertain; in any other stage the
            // doubt is about the registration. A reply that contradicts itself is reported as an
            // invalid result whatever the stage.
            if (isInconsistentRestoreReply(failure))
                showRestoreFailure(failure, RestoreRecoveryReason::invalidResult,
                    "恢复登记返回的数据不一致，请查询原操作或查看购买帮助。");
            else
                showRestoreFailure(failure,
                    restoreRecordStageIs(m_s.record, { PurchaseJournalStage::kRestoreRequested })
                        ? RestoreRecoveryReason::systemRestoreUncertain
                        : RestoreRecoveryReason::registrationUncertain,
                    "恢复结果待核验，不能确认无可恢复购买");
        }
    }
    if (!self)
        co_return;
    m_s.running = false;
    notify();
}

// Shared by a new registration, a repeated one and the query. It returns true only when the
// registration stands and the platform has yet to enumerate; the caller then decides whether to
// enumerate at once or wait for the user.
QCoro::Task<bool> PurchaseRestoreSection::acceptRestoreRegistration(MembershipRestoreResult result)
{
    const qint64 epoch = m_s.privateEpoch;
    // The reply must belong to the held command and must state something definite. It is refused
    // before any state is changed.
    if (!m_s.record || result.operationId != m_s.record->command.operationId() || result.state == u"unknown")
        rejectRestoreReply();
    const QPointer<PurchaseRestoreSection> self(this);

    if (result.enumerationRecorded) {
        requireFinishedEnumeration(result);
        // Worked out before the move below, after which result must no longer be read.
        const bool restored = result.outcome() == RestoreOutcome::restored;
        m_s.restoreResult = std::move(result);
        co_await storeRestoreStage(PurchaseJournalStage::kTerminal);
        if (self && isCurrentEpoch(epoch)) {
            m_facts.restoreOperationId.reset();
            m_s.restoreRecoveryReason.reset();
            m_s.phase = restored ? PurchaseFlowPhase::delivered : PurchaseFlowPhase::stopped;
            m_s.message.reset();
        }
        co_return false;
    }
    // The registration itself failed, so the record is closed and the platform is not asked to
    // enumerate.
    if (result.state == u"failed") {
        m_s.restoreResult = std::move(result);
        co_await storeRestoreStage(PurchaseJournalStage::kTerminal);
        if (self && isCurrentEpoch(epoch)) {
            m_s.phase = PurchaseFlowPhase::stopped;
            m_s.restoreRecoveryReason = RestoreRecoveryReason::registrationFailed;
            m_s.message = restoreText("恢复登记失败，请查看购买帮助；本次未继续系统恢复");
        }
        co_return false;
    }

    // Accepted or still processing: the platform has not enumerated yet.
    const QString operationId = result.operationId;
    // The kept copy is forced back to processing. If the server answers succeeded without a
    // recorded enumeration, only the registration succeeded, and showing that state would look
    // like a finished restore.
    MembershipRestoreResult held = std::move(result);
    held.state = QStringLiteral("processing");
    held.systemComplete = false;
    m_s.restoreResult = std::move(held);
    co_await storeRestoreStage(PurchaseJournalStage::kRestoreRegistered);
    if (!self || !isCurrentEpoch(epoch))
        co_return false;
    // Set only after the registered stage is stored. A storing failure or a changed session thus
    // leaves no operation id to continue with.
    m_facts.restoreOperationId = operationId;
    m_s.restoreRecoveryReason.reset();
    co_return true;
}

// Expects the caller to hold the running flag and to show what is thrown here. Both restore() and
// continueRestore() do so.
QCoro::Task<void> PurchaseRestoreSection::enumerateRestore()
{
    const qint64 epoch = m_s.privateEpoch;
    if (!m_s.record)
        co_return;
    const QPointer<PurchaseRestoreSection> self(this);
    const QString operationId = m_s.record->command.operationId();
    m_facts.restoreOperationId.reset();
    m_s.restoreRecoveryReason.reset();

    // Stored before the platform is called. If the app ends during the call, the journal shows
    // that the enumeration may have run, which a registered stage would not tell.
    co_await storeRestoreStage(PurchaseJournalStage::kRestoreRequested);
    if (!self || !isCurrentEpoch(epoch))
        co_return;
    auto enumerating = m_store.adapter().restorePurchases(operationId);
    co_await std::move(enumerating);
    if (!self || !isCurrentEpoch(epoch))
        co_return;
    // Reached only when the platform call returned without a failure. queryRestoreOriginal()
    // relies on this stage when it decides whether to believe that the system part is complete.
    co_await storeRestoreStage(PurchaseJournalStage::kRestoreEnumerated);
    if (!self || !isCurrentEpoch(epoch))
        co_return;
    // The outcome comes from the server and not from the platform call. The link is copied so that
    // the callable outlives a destroyed section during the await.
    const auto queryHeldOriginalLink = m_links.queryHeldOriginal;
    co_await queryHeldOriginalLink();
}

// Goes on with a registration that already stands and does not register again. The doubt can then
// only concern the system part, so every failure other than a denial gets the same reason.
QCoro::Task<void> PurchaseRestoreSection::continueRestore()
{
    const qint64 epoch = m_s.privateEpoch;
    if (!isCurrentEpoch(epoch) || !m_store.canContinueRestore())
        co_return;
    const QPointer<PurchaseRestoreSection> self(this);
    m_s.running = true;
    notify();
    try {
        co_await enumerateRestore();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self)
            co_return;
        if (isCurrentEpoch(epoch))
            showRestoreFailure(
                failure, RestoreRecoveryReason::systemRestoreUncertain, "系统恢复结果待核验，请查询原操作");
    }
    if (!self)
        co_return;
    m_s.running = false;
    notify();
}

void PurchaseRestoreSection::showRestoreQueryFailure(std::exception_ptr error)
{
    m_s.pendingOperationId.reset(); // a restore leaves nothing for the user to query under it
    if (isInconsistentRestoreReply(error))
        showRestoreFailure(error, RestoreRecoveryReason::invalidResult,
            "恢复结果数据不一致，暂不能继续恢复；请查询原操作或查看购买帮助。");
    else
        showRestoreFailure(
            error, RestoreRecoveryReason::queryFailed, "恢复结果读取失败，请检查网络后查询原操作或查看购买帮助。");
}

// Reads the restore operation and brings the journal stage in line with it. It dereferences the
// record at once, so one must be held, and it never starts the enumeration itself. Contradictions
// are thrown to the query that called it.
QCoro::Task<void> PurchaseRestoreSection::queryRestoreOriginal(qint64 epoch)
{
    const QPointer<PurchaseRestoreSection> self(this);
    m_store.forgetRestoreProgress();
    m_s.message.reset();
    notify();

    const QString operationId = m_s.record->command.operationId();
    auto reading = m_store.repository().readOperation(operationId);
    const PurchaseOperation operation = co_await std::move(reading);
    if (!self || !isCurrentEpoch(epoch) || !m_s.record)
        co_return;

    // An undecided reply may come without a kind, but a kind that is present must fit, and a
    // result beside it is a contradiction. A decided reply must name the restore kind.
    const bool undecided = operation.state == u"not_found" || operation.state == u"unknown";
    const bool kindFits = undecided ? (!operation.kind || *operation.kind == QLatin1String(kRestoreKind))
                                    : (operation.kind && *operation.kind == QLatin1String(kRestoreKind));
    if (operation.operationId != operationId || !kindFits || (undecided && operation.restoreResult))
        rejectRestoreReply();
    // Registering again is offered only when the server does not know the operation and the record
    // is in one of the open stages. A terminal record is not registered again even on not_found.
    m_facts.restoreRetryable = operation.state == u"not_found"
        && restoreRecordStageIs(m_s.record,
            { PurchaseJournalStage::kRestoreRegistering, PurchaseJournalStage::kRestoreRegistered, PurchaseJournalStage::kRestoreRequested,
                PurchaseJournalStage::kRestoreEnumerated });

    if (operation.state == u"rejected") {
        m_s.restoreResult.reset();
        m_s.phase = PurchaseFlowPhase::stopped;
        m_s.message = restoreText("恢复请求已被拒绝，请查看最新条件");
        co_await storeRestoreStage(PurchaseJournalStage::kTerminal);
        co_return;
    }
    // Without a result there is nothing to prove the outcome, so the phase is unknown and the
    // stage stays as stored. The reason tells apart a lost operation, an undecided one and an
    // operation that lacks its result.
    if (!operation.restoreResult) {
        m_s.phase = PurchaseFlowPhase::unknown;
        if (operation.state == u"not_found") {
            m_s.restoreRecoveryReason = RestoreRecoveryReason::operationNotFound;
            m_s.message = m_facts.restoreRetryable
                ? restoreText("当前服务未找到原恢复登记，可重试登记同一次恢复；不会新建购买。")
                : restoreText("当前服务未找到原恢复登记，请核对当前账号和服务环境，或查看购买帮助。");
        } else if (operation.state == u"unknown") {
            m_s.restoreRecoveryReason = RestoreRecoveryReason::operationUnknown;
            m_s.message = restoreText("当前服务尚不能确认原恢复登记状态，请稍后查询原操作。");
        } else {
            m_s.restoreRecoveryReason = RestoreRecoveryReason::missingResult;
            m_s.message = restoreText("原恢复操作缺少核验结果，请稍后查询原操作或查看购买帮助。");
        }
        co_return;
    }

    const MembershipRestoreResult &result = *operation.restoreResult;
    // The operation and its result have separate states. An operation still processing with a
    // result of succeeded is refused, while a succeeded operation with a result still processing
    // passes, because the registration may be done before the enumeration.
    const bool operationSucceeded = operation.state == u"succeeded";
    const bool resultFinal = result.state == u"succeeded" || result.state == u"failed";
    if (result.operationId != operationId || (resultFinal && !operationSucceeded))
        rejectRestoreReply();

    // The server has the enumeration on record, so accepting the reply closes the restore. The
    // return value is false on this path and needs no look.
    if (operationSucceeded && result.enumerationRecorded) {
        requireFinishedEnumeration(result);
        co_await acceptRestoreRegistration(result);
        co_return;
    }
    // The journal never learned the outcome of the registration, and this reply now confirms it.
    // The enumeration is left for the user to start, since this is only a query.
    if (operationSucceeded && restoreRecordStageIs(m_s.record, { PurchaseJournalStage::kRestoreRegistering })) {
        const bool accepted = co_await acceptRestoreRegistration(result);
        if (self && accepted)
            m_s.message = restoreText("原恢复登记已核验，请明确继续系统恢复");
        co_return;
    }
    // Tells whether the platform part may still be needed. An incomplete result in state accepted
    // passes in any stage. A result of succeeded passes in the registered stage but not in the
    // enumerated one, where the platform call has already returned. A failed result does not pass.
    const bool enumerationMayRun = !result.enumerationRecorded
        && ((!result.systemComplete && (result.state == u"accepted" || result.state == u"processing"))
            || (result.state == u"succeeded"
                && restoreRecordStageIs(
                    m_s.record, { PurchaseJournalStage::kRestoreRegistered, PurchaseJournalStage::kRestoreRequested })));
    if (operationSucceeded && enumerationMayRun
        && restoreRecordStageIs(m_s.record,
            { PurchaseJournalStage::kRestoreRegistered, PurchaseJournalStage::kRestoreRequested, PurchaseJournalStage::kRestoreEnumerated })) {
        const bool accepted = co_await acceptRestoreRegistration(result);
        if (self && accepted)
            m_s.message = restoreText("上次系统恢复尚未完成，可继续同一次恢复，不会新建购买。");
        co_return;
    }

    // What remains is shown as it stands, except that completeness is believed only if the server
    // recorded the enumeration or the journal says it was done. A failed result marked complete in
    // the registered stage is therefore shown as incomplete.
    MembershipRestoreResult shown = result;
    shown.systemComplete = result.systemComplete
        && (result.enumerationRecorded
            || restoreRecordStageIs(m_s.record, { PurchaseJournalStage::kRestoreEnumerated, PurchaseJournalStage::kTerminal }));
    shown.enumerationRecorded = false;
    // Judged on the adjusted copy, before it is moved away. An outcome still processing leaves the
    // stage open, so a later query can settle it.
    const bool final = shown.outcome() != RestoreOutcome::processing;
    m_s.restoreResult = std::move(shown);
    if (final)
        co_await storeRestoreStage(PurchaseJournalStage::kTerminal);
}

// Sends the stored command again under its own operation id, so it stays the same restore.
// Failures reach the retry of the original, which shows them.
QCoro::Task<void> PurchaseRestoreSection::retryRestoreRegistration(qint64 epoch)
{
    if (!isCurrentEpoch(epoch) || !m_s.record || !m_facts.restoreRetryable || !PurchaseStore::isRestoreCommand(m_s.record->command))
        co_return;
    const QPointer<PurchaseRestoreSection> self(this);
    // Used up before the request goes out. If the reply is lost, a new query must report not_found
    // before another attempt.
    m_facts.restoreRetryable = false;
    m_store.forgetRestoreProgress();
    m_s.message.reset();
    const PurchaseCommand command = m_s.record->command;
    // The stage goes back to registering even if the platform had already enumerated, because the
    // server no longer knows the operation. A query after a lost reply then treats the
    // registration as unconfirmed.
    co_await storeRestoreStage(PurchaseJournalStage::kRestoreRegistering);
    if (!self || !isCurrentEpoch(epoch))
        co_return;
    auto registering = m_store.repository().registerRestore(command);
    MembershipRestoreResult reply = co_await std::move(registering);
    if (!self || !isCurrentEpoch(epoch))
        co_return;
    const bool accepted = co_await acceptRestoreRegistration(std::move(reply));
    // An accepted registration stops here with a message. The enumeration waits for an explicit
    // continuation by the user.
    if (self && accepted && isCurrentEpoch(epoch))
        m_s.message = restoreText("原恢复登记已核验，请明确继续系统恢复");
}

void PurchaseRestoreSection::showRestoreRetryFailure(std::exception_ptr error)
{
    // Any failure other than a contradiction or a denial leaves open whether the registration
    // arrived, so the user is sent to query it and not told that it failed.
    if (isInconsistentRestoreReply(error))
        showRestoreFailure(error, RestoreRecoveryReason::invalidResult,
            "恢复登记返回的数据不一致，请查询原操作；本次未继续系统恢复。");
    else
        showRestoreFailure(error, RestoreRecoveryReason::registrationUncertain,
            "本次恢复登记结果尚未确认，请查询原操作；本次未继续系统恢复。");
}

QCoro::Task<void> PurchaseRestoreSection::manage()
{
    const qint64 epoch = m_s.privateEpoch;
    if (!current() || m_s.running || m_s.querying || !m_store.adapter().supportsManagement())
        co_return;
    const QPointer<PurchaseRestoreSection> self(this);
    m_s.running = true;
    m_s.message.reset();
    notify();
    try {
        auto managing = m_store.adapter().manage();
        co_await std::move(managing);
    } catch (...) {
        // Logged before the section and epoch are checked, so the failure is recorded even if
        // nobody is left to see the message.
        logSubscriptionManageFailure(std::current_exception(), currentStackTrace());
        if (self && isCurrentEpoch(epoch))
            m_s.message = QString::fromUtf8("订阅管理暂不可用，请稍后重试");
    }
    if (!self)
        co_return;
    // Released in any epoch. The purchase phase is not touched, because managing subscriptions
    // says nothing about the held original.
    m_s.running = false;
    notify();
}
