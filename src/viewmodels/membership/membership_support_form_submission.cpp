/*
 * Sends support commands and settles their outcome. submit() writes the command to the journal,
 * then sendPending() passes it to the service, settle() waits for the answer and accept() checks
 * it and moves the phase; a final answer ends in clearTerminal(), which removes the record. When
 * the outcome is uncertain, recheck() reads the operation back by its id, and retryOriginal()
 * sends the same command again once the service has reported it as not found. The submitting flag,
 * raised before the first wait, keeps these three entry points from overlapping. After each wait
 * the code tests that the object still exists and is current before it touches the facts.
 */
#include "viewmodels/membership/membership_support_form_controller.h"

#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_support_repository.h"

#include <QPointer>

bool MembershipSupportFormController::canSubmit(const MembershipSupportFormSnapshot &form) const
{
    if (!editable(form) || form.loading || !form.journalReady || !form.capabilitiesReady)
        return false;
    if (!form.capabilities || !form.capabilities->submissionEnabled)
        return false;
    if (!form.topic || !form.capabilities->offers(*form.topic))
        return false;
    if (validationMessage(form))
        return false;
    // A linked order blocks sending until it has been verified; a form without an order passes.
    if (form.orderId && !form.orderVerified)
        return false;
    if (!isSupplement())
        return true;
    // A supplement also needs a freshly read question that accepts additions and is waiting for
    // information.
    return form.requestReady && form.request && form.request->canAppend
        && form.request->status == SupportStatus::needsInformation;
}

// Retrying is offered only after a lookup or send answered not_found. With a receipt in hand, or
// an outcome merely unknown, sending again is refused.
bool MembershipSupportFormController::canRetryOriginal(const MembershipSupportFormSnapshot &form) const
{
    return authorized(form) && !form.submitting && !form.loading && form.journalReady && form.operationNotFound
        && !form.receipt && form.phase == SupportSubmissionPhase::unknown && form.pendingCommand
        && form.capabilitiesReady && form.capabilities && form.capabilities->submissionEnabled;
}

QCoro::Task<void> MembershipSupportFormController::submit()
{
    if (!canSubmit())
        co_return;
    const QString operationId = m_newOperationId();
    // canSubmit() has already established that the request exists for a supplement and the topic
    // for a new question, so both are dereferenced directly. The version sent is the one the user
    // was looking at.
    const SupportCommand command = isSupplement()
        ? SupportCommand::append(m_facts.message, operationId, *formKey().requestId(), m_facts.request->version)
        : SupportCommand::create(m_facts.message, operationId, m_facts.orderId, *m_facts.topic);
    m_facts.submitting = true;
    m_facts.errorMessage.reset();
    changed();
    QPointer<MembershipSupportFormController> self(this);
    bool written = false;
    try {
        auto writing = m_journal->write(m_journalScope, command);
        co_await std::move(writing);
        written = true;
    } catch (...) {
    }
    if (!self)
        co_return;
    // Nothing has left the device at this point. Clearing journalReady makes canSubmit() false, so
    // no command is sent without a stored record.
    if (!written) {
        if (current()) {
            m_facts.journalReady = false;
            m_facts.errorMessage = QStringLiteral("无法安全保存原操作记录，本次尚未发送");
        }
    } else if (current()) {
        // The phase is unknown from before the send, so an interruption at any later step leaves a
        // command to be checked and not one that looks unsent.
        m_facts.pendingCommand = command;
        m_facts.phase = SupportSubmissionPhase::unknown;
        m_facts.operationNotFound = false;
        changed();
        co_await sendPending();
        if (!self)
            co_return;
    }
    if (current()) {
        m_facts.submitting = false;
        changed();
    }
}

QCoro::Task<void> MembershipSupportFormController::sendPending()
{
    if (!m_facts.pendingCommand || !current())
        co_return;
    const SupportCommand command = *m_facts.pendingCommand;
    QPointer<MembershipSupportFormController> self(this);
    auto settling = settle(m_support->submit(command), command);
    const std::exception_ptr failure = (co_await std::move(settling)).failure;
    // No failure means accept() has already applied the answer, and there is nothing to add.
    if (!self || !failure || !current())
        co_return;
    // A failed call does not show whether the service took the command, so it stays pending for a
    // lookup under the same operation id.
    m_facts.phase = SupportSubmissionPhase::unknown;
    if (isMembershipAccessDenial(failure))
        withholdPrivateData();
    m_facts.errorMessage = QStringLiteral("提交结果待核对，请查询原操作，勿重复创建");
}

// Turns a thrown service error or a failed check of the answer into a value, so that sending and
// looking up can each word their own message. An answer that arrives when the form is no longer
// current is dropped without a failure.
QCoro::Task<MembershipSupportFormController::Settled> MembershipSupportFormController::settle(
    QCoro::Task<SupportOperation> answer, SupportCommand command)
{
    QPointer<MembershipSupportFormController> self(this);
    std::exception_ptr failure;
    try {
        SupportOperation operation = co_await std::move(answer);
        if (self && current())
            co_await accept(std::move(operation), command);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return Settled { failure };
}

QCoro::Task<void> MembershipSupportFormController::accept(SupportOperation operation, SupportCommand command)
{
    operation.validate();
    // True for the two states that carry no outcome, not_found and unknown; only these may come
    // without a kind.
    const bool settled = operation.state == u"not_found" || operation.state == u"unknown";
    if (operation.operationId != command.operationId() || (!settled && !operation.kind)
        || (operation.kind && *operation.kind != command.kind())
        || (command.isAppend() && operation.requestId && operation.requestId != command.requestId()))
        throwMembershipSupportDataError();
    if (operation.state == u"succeeded") {
        const SupportReceipt &result = *operation.result;
        // A supplement must raise the question's version by exactly one: a command written against
        // version 3 is accepted only with a receipt of version 4.
        if (result.requestId != operation.requestId
            || (command.isAppend()
                && (result.requestId != command.requestId() || result.version != command.version().value_or(0) + 1)))
            throwMembershipSupportDataError();
    }
    m_facts.operationNotFound = operation.state == u"not_found";
    QPointer<MembershipSupportFormController> self(this);
    if (operation.state == u"succeeded") {
        m_facts.receipt = operation.result;
        m_facts.phase = SupportSubmissionPhase::accepted;
        // The answer is drawn while the journal lets the command go.
        changed();
        co_await clearTerminal();
        // journalReady now tells whether the record was removed. If it was not, the draft and the
        // cleanup message stay, and queryPending() can finish the job.
        if (self && current() && m_facts.journalReady) {
            m_facts.message.clear();
            m_facts.errorMessage.reset();
        }
    } else if (operation.state == u"rejected") {
        m_facts.phase = SupportSubmissionPhase::rejected;
        changed();
        co_await clearTerminal();
        if (self && current()) {
            m_facts.errorMessage = QStringLiteral("原操作未被接受，请查看当前记录后修正说明");
            // The question as read may no longer match the service, so another supplement is
            // blocked until requestReady is set again.
            m_facts.requestReady = false;
        }
    } else {
        // States other than succeeded and rejected land here and keep the command pending; only
        // not_found opens the way to retryOriginal().
        m_facts.phase = SupportSubmissionPhase::unknown;
        m_facts.errorMessage = operation.state == u"not_found" ? QStringLiteral("尚未查到原操作，可使用原操作标识重试")
                                                               : QStringLiteral("原操作正在核对，请稍后查询");
    }
}

QCoro::Task<void> MembershipSupportFormController::clearTerminal()
{
    QPointer<MembershipSupportFormController> self(this);
    bool removed = false;
    try {
        auto removing = m_journal->remove(m_journalScope);
        co_await std::move(removing);
        removed = true;
    } catch (...) {
    }
    if (!self || !current())
        co_return;
    if (removed) {
        m_facts.pendingCommand.reset();
        m_facts.operationNotFound = false;
        m_facts.journalReady = true;
    } else {
        // pendingCommand is kept on purpose of a later recheck(), which needs it to try the
        // removal again.
        m_facts.journalReady = false;
        m_facts.errorMessage = QStringLiteral("已确认结果，本地原操作记录清理失败，请重试核对");
    }
}

QCoro::Task<void> MembershipSupportFormController::queryPending()
{
    if (!m_facts.pendingCommand || !current())
        co_return;
    QPointer<MembershipSupportFormController> self(this);
    // The outcome is already confirmed and only the local record is left over, so the removal is
    // repeated without asking the service.
    if (m_facts.receipt && m_facts.phase == SupportSubmissionPhase::accepted) {
        co_await clearTerminal();
        if (self && current() && m_facts.journalReady) {
            m_facts.message.clear();
            m_facts.errorMessage.reset();
        }
        co_return;
    }
    const SupportCommand command = *m_facts.pendingCommand;
    auto settling = settle(m_support->readOperation(command.operationId()), command);
    const std::exception_ptr failure = (co_await std::move(settling)).failure;
    if (!self || !failure || !current())
        co_return;
    // A failed lookup proves nothing about the operation, so an earlier not_found no longer
    // permits a retry.
    m_facts.operationNotFound = false;
    m_facts.phase = SupportSubmissionPhase::unknown;
    if (isMembershipAccessDenial(failure))
        withholdPrivateData();
    m_facts.errorMessage = QStringLiteral("原操作结果仍待核对，请稍后重试");
}

QCoro::Task<void> MembershipSupportFormController::recheck()
{
    if (!current() || m_facts.submitting || m_facts.loading || !m_facts.pendingCommand)
        co_return;
    m_facts.submitting = true;
    changed();
    QPointer<MembershipSupportFormController> self(this);
    co_await queryPending();
    if (self && current()) {
        m_facts.submitting = false;
        changed();
    }
}

QCoro::Task<void> MembershipSupportFormController::retryOriginal()
{
    if (!canRetryOriginal())
        co_return;
    m_facts.submitting = true;
    // Uses up the permission to retry: if this send fails, a new lookup must answer not_found
    // before the command can go out again.
    m_facts.operationNotFound = false;
    changed();
    QPointer<MembershipSupportFormController> self(this);
    co_await sendPending();
    if (self && current()) {
        m_facts.submitting = false;
        changed();
    }
}
