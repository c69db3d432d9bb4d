#include "viewmodels/membership/membership_support_form_controller.h"

#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_support_repository.h"

#include <QPointer>

bool MembershipSupportFormController::canSubmit() const
{
    if (!editable() || m_loading || !m_journalReady || !m_capabilitiesReady)
        return false;
    if (!m_capabilities || !m_capabilities->submissionEnabled)
        return false;
    if (!m_topic || !m_capabilities->offers(*m_topic))
        return false;
    if (validationMessage())
        return false;
    if (m_orderId && !m_orderVerified)
        return false;
    if (!isSupplement())
        return true;
    return m_requestReady && m_request && m_request->canAppend && m_request->status == SupportStatus::needsInformation;
}

bool MembershipSupportFormController::canRetryOriginal() const
{
    return authorized() && !m_submitting && !m_loading && m_journalReady && m_operationNotFound && !m_receipt
        && m_phase == SupportSubmissionPhase::unknown && m_pendingCommand && m_capabilitiesReady && m_capabilities
        && m_capabilities->submissionEnabled;
}

QCoro::Task<void> MembershipSupportFormController::submit()
{
    if (!canSubmit())
        co_return;
    const QString operationId = m_newOperationId();
    const SupportCommand command = isSupplement()
        ? SupportCommand::append(m_message, operationId, *formKey().requestId(), m_request->version)
        : SupportCommand::create(m_message, operationId, m_orderId, *m_topic);
    m_submitting = true;
    m_errorMessage.reset();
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
    if (!written) {
        if (current()) {
            m_journalReady = false;
            m_errorMessage = QStringLiteral("无法安全保存原操作记录，本次尚未发送");
        }
    } else if (current()) {
        m_pendingCommand = command;
        m_phase = SupportSubmissionPhase::unknown;
        m_operationNotFound = false;
        changed();
        co_await sendPending();
        if (!self)
            co_return;
    }
    if (current()) {
        m_submitting = false;
        changed();
    }
}

QCoro::Task<void> MembershipSupportFormController::sendPending()
{
    if (!m_pendingCommand || !current())
        co_return;
    const SupportCommand command = *m_pendingCommand;
    QPointer<MembershipSupportFormController> self(this);
    auto settling = settle(m_support->submit(command), command);
    const std::exception_ptr failure = (co_await std::move(settling)).failure;
    if (!self || !failure || !current())
        co_return;
    m_phase = SupportSubmissionPhase::unknown;
    if (isMembershipAccessDenial(failure))
        withholdPrivateData();
    m_errorMessage = QStringLiteral("提交结果待核对，请查询原操作，勿重复创建");
}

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
    const bool settled = operation.state == u"not_found" || operation.state == u"unknown";
    if (operation.operationId != command.operationId() || (!settled && !operation.kind)
        || (operation.kind && *operation.kind != command.kind())
        || (command.isAppend() && operation.requestId && operation.requestId != command.requestId()))
        throwMembershipSupportDataError();
    if (operation.state == u"succeeded") {
        const SupportReceipt &result = *operation.result;
        if (result.requestId != operation.requestId
            || (command.isAppend()
                && (result.requestId != command.requestId() || result.version != command.version().value_or(0) + 1)))
            throwMembershipSupportDataError();
    }
    m_operationNotFound = operation.state == u"not_found";
    QPointer<MembershipSupportFormController> self(this);
    if (operation.state == u"succeeded") {
        m_receipt = operation.result;
        m_phase = SupportSubmissionPhase::accepted;
        co_await clearTerminal();
        if (self && current() && m_journalReady) {
            m_message.clear();
            m_errorMessage.reset();
        }
    } else if (operation.state == u"rejected") {
        m_phase = SupportSubmissionPhase::rejected;
        co_await clearTerminal();
        if (self && current()) {
            m_errorMessage = QStringLiteral("原操作未被接受，请查看当前记录后修正说明");
            m_requestReady = false;
        }
    } else {
        m_phase = SupportSubmissionPhase::unknown;
        m_errorMessage = operation.state == u"not_found" ? QStringLiteral("尚未查到原操作，可使用原操作标识重试")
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
        m_pendingCommand.reset();
        m_operationNotFound = false;
        m_journalReady = true;
    } else {
        m_journalReady = false;
        m_errorMessage = QStringLiteral("已确认结果，本地原操作记录清理失败，请重试核对");
    }
}

QCoro::Task<void> MembershipSupportFormController::queryPending()
{
    if (!m_pendingCommand || !current())
        co_return;
    QPointer<MembershipSupportFormController> self(this);
    if (m_receipt && m_phase == SupportSubmissionPhase::accepted) {
        co_await clearTerminal();
        if (self && current() && m_journalReady) {
            m_message.clear();
            m_errorMessage.reset();
        }
        co_return;
    }
    const SupportCommand command = *m_pendingCommand;
    auto settling = settle(m_support->readOperation(command.operationId()), command);
    const std::exception_ptr failure = (co_await std::move(settling)).failure;
    if (!self || !failure || !current())
        co_return;
    m_operationNotFound = false;
    m_phase = SupportSubmissionPhase::unknown;
    if (isMembershipAccessDenial(failure))
        withholdPrivateData();
    m_errorMessage = QStringLiteral("原操作结果仍待核对，请稍后重试");
}

QCoro::Task<void> MembershipSupportFormController::recheck()
{
    if (!current() || m_submitting || m_loading || !m_pendingCommand)
        co_return;
    m_submitting = true;
    changed();
    QPointer<MembershipSupportFormController> self(this);
    co_await queryPending();
    if (self && current()) {
        m_submitting = false;
        changed();
    }
}

QCoro::Task<void> MembershipSupportFormController::retryOriginal()
{
    if (!canRetryOriginal())
        co_return;
    m_submitting = true;
    m_operationNotFound = false;
    changed();
    QPointer<MembershipSupportFormController> self(this);
    co_await sendPending();
    if (self && current()) {
        m_submitting = false;
        changed();
    }
}
