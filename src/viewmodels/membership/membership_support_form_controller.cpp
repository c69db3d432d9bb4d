/*
 * Runs the support form: it loads what may be asked, the question being supplemented, the linked
 * order and a stored command, and takes the user's edits. m_facts is the working copy, and
 * changed() publishes it while the session is the one the form was opened with. A refresh reads
 * the form first, then the journal until it was read once, then queries a pending command. Edits
 * are refused until the journal is ready, so a draft cannot displace a command stored earlier.
 */
#include "viewmodels/membership/membership_support_form_controller.h"

#include "api/client/api_exception.h"
#include "api/client/failure_text.h"
#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_purchase_repository.h"
#include "api/membership/membership_support_repository.h"

#include "utils/client_error.h"

#include <QPointer>

MembershipSupportFormController::MembershipSupportFormController(Dependencies dependencies)
    : m_support(std::move(dependencies.support))
    , m_purchases(std::move(dependencies.purchases))
    , m_journal(std::move(dependencies.journal))
    , m_journalScope(std::move(dependencies.journalScope))
    , m_identity(std::move(dependencies.identity))
    , m_currentIdentity(std::move(dependencies.currentIdentity))
    , m_newOperationId(std::move(dependencies.newOperationId))
{
    // A missing or empty user id both count as signed out. The flag is fixed here, since a
    // different identity later makes current() false anyway.
    m_facts.signedIn = m_identity.userId && !m_identity.userId->isEmpty();
    m_facts.orderId = m_journalScope.formKey().orderId();
    setState(m_facts);
}

MembershipSupportFormController::~MembershipSupportFormController() = default;

bool MembershipSupportFormController::current() const
{
    return !m_disposed && m_currentIdentity && m_currentIdentity() == m_identity;
}

void MembershipSupportFormController::changed()
{
    if (current())
        setState(m_facts);
}

bool MembershipSupportFormController::authorized(const MembershipSupportFormSnapshot &form) const
{
    return form.signedIn && !form.accessDenied && current();
}

bool MembershipSupportFormController::editable(const MembershipSupportFormSnapshot &form) const
{
    // A pending command or an accepted submission locks the fields, so the text on screen stays
    // the one that was sent.
    return authorized(form) && !form.submitting && !form.loading && form.journalReady && !form.pendingCommand
        && form.phase != SupportSubmissionPhase::accepted;
}

int MembershipSupportFormController::graphemeCount(const MembershipSupportFormSnapshot &form) const
{
    try {
        return SupportMessage::count(form.message);
    } catch (...) {
        if (!isSupportMessageRuleError(std::current_exception()))
            throw;
        // A text that breaks a message rule counts as 0 instead of failing the caller; unrelated
        // exceptions pass on.
        return 0;
    }
}

std::optional<QString> MembershipSupportFormController::validationMessage(const MembershipSupportFormSnapshot &form) const
{
    // The parsed value is dropped, as only the throw matters: no exception means valid, a rule
    // error supplies the message to show.
    try {
        (void)SupportMessage::parse(form.message);
        return std::nullopt;
    } catch (const ClientError &failure) {
        if (!isSupportMessageRuleError(std::current_exception()))
            throw;
        return failure.message();
    }
}

QCoro::Task<void> MembershipSupportFormController::refresh()
{
    if (!current() || m_facts.loading || m_facts.submitting)
        co_return;
    if (!m_facts.signedIn) {
        m_facts.accessDenied = true;
        m_facts.errorMessage = QStringLiteral("请先登录后查看购买支持");
        changed();
        co_return;
    }
    // The flags drop but the old request and order stay in place while reading. journalReady is
    // not reset, so a journal read once is not read again.
    m_facts.loading = true;
    m_facts.capabilitiesReady = false;
    m_facts.requestReady = false;
    m_facts.orderVerified = false;
    changed();
    QPointer<MembershipSupportFormController> self(this);
    std::exception_ptr failure;
    bool stillCurrent = false;
    try {
        stillCurrent = co_await readForm();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failed form read skips the journal. If that happens on the first refresh, journalReady
    // stays false and editing stays locked until a later refresh succeeds.
    if (failure && current()) {
        if (isMembershipAccessDenial(failure))
            withholdPrivateData();
        m_facts.errorMessage = failureText(failure, FailureTextDomain::membershipSupport);
    } else if (!failure && stillCurrent) {
        // What was read is drawn while the journal and the pending command are read.
        if (!m_facts.journalReady) {
            changed();
            co_await readJournal();
            if (!self)
                co_return;
        }
        // Tested after the journal step because that step may have just found the command. Later
        // refreshes query again while it is still held.
        if (m_facts.pendingCommand && current()) {
            changed();
            co_await queryPending();
            if (!self)
                co_return;
        }
    }
    if (current()) {
        m_facts.loading = false;
        changed();
    }
}

// Capabilities, the supplemented question and the linked order; false when the session changed on the way.
QCoro::Task<bool> MembershipSupportFormController::readForm()
{
    QPointer<MembershipSupportFormController> self(this);
    auto readingCapabilities = m_support->loadCapabilities();
    SupportCapabilities capabilities = co_await std::move(readingCapabilities);
    if (!self || !current())
        co_return false;
    m_facts.capabilities = capabilities;
    m_facts.capabilitiesReady = true;
    m_facts.accessDenied = false;
    m_facts.errorMessage.reset();
    // Only an empty choice gets the first offered topic, so a refresh does not undo the user's
    // selection.
    if (!m_facts.topic && !capabilities.topics.isEmpty())
        m_facts.topic = capabilities.topics.first();
    const SupportFormKey &key = formKey();
    if (key.requestId() && capabilities.queryEnabled) {
        // What was read is drawn while the next read runs.
        changed();
        auto readingRequest = m_support->loadRequest(*key.requestId());
        SupportRequest request = co_await std::move(readingRequest);
        if (!self || !current())
            co_return false;
        // A key without an order accepts whatever order the question has; a key that names one
        // rejects a reply linked to another.
        if (request.requestId != *key.requestId() || (key.orderId() && request.orderId != key.orderId()))
            throwMembershipSupportDataError();
        m_facts.topic = request.topic;
        m_facts.orderId = request.orderId;
        m_facts.request = std::move(request);
        m_facts.requestReady = true;
    }
    // This follows the question because its reply may have replaced orderId; the order loaded is
    // then the one the question belongs to.
    if (m_facts.orderId) {
        changed();
        co_await loadOrder(*m_facts.orderId);
        if (!self)
            co_return false;
    }
    // loadOrder returns quietly when the session changed, so the answer has to be checked once
    // more here.
    co_return current();
}

QCoro::Task<void> MembershipSupportFormController::readJournal()
{
    QPointer<MembershipSupportFormController> self(this);
    std::optional<SupportCommand> stored;
    bool read = false;
    try {
        auto reading = m_journal->read(m_journalScope);
        stored = co_await std::move(reading);
        read = true;
    } catch (...) {
    }
    if (!self || !current())
        co_return;
    // An empty journal and a failed read both leave stored unset; the read flag tells them apart.
    // Empty unlocks the form, failure keeps it locked with a message and lets the next refresh
    // retry.
    if (!read) {
        m_facts.journalReady = false;
        m_facts.errorMessage = QStringLiteral("无法安全读取原操作记录，暂不能发送，请重试");
        co_return;
    }
    m_facts.pendingCommand = stored;
    m_facts.journalReady = true;
    if (!stored)
        co_return;
    m_facts.message = stored->message();
    // Without a receipt the outcome of the stored command is not known, so the form must not look
    // like a fresh draft.
    if (!m_facts.receipt)
        m_facts.phase = SupportSubmissionPhase::unknown;
    // A supplement keeps the topic and order of the question it adds to.
    if (!isSupplement()) {
        m_facts.topic = stored->topic();
        m_facts.orderId = stored->orderId();
    }
}

// The id is taken by value so the coroutine owns it across the wait. A mismatched reply throws
// before the held order is overwritten.
QCoro::Task<void> MembershipSupportFormController::loadOrder(QString orderId)
{
    QPointer<MembershipSupportFormController> self(this);
    auto reading = m_purchases->loadOrder(orderId);
    MembershipPurchaseOrder order = co_await std::move(reading);
    if (!self || !current())
        co_return;
    if (order.orderId != orderId)
        throwMembershipSupportDataError();
    m_facts.order = std::move(order);
    m_facts.orderVerified = true;
}

QCoro::Task<void> MembershipSupportFormController::selectOrder(QString orderId)
{
    // An order or question fixed by the form key cannot be swapped for another.
    if (!editable() || m_facts.loading || formKey().orderId() || formKey().requestId())
        co_return;
    m_facts.loading = true;
    changed();
    QPointer<MembershipSupportFormController> self(this);
    std::exception_ptr failure;
    try {
        co_await loadOrder(orderId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !current())
        co_return;
    // The id is adopted only after its order was loaded. With A linked, a network failure on B
    // leaves A and its order in place; a denial drops the loaded order.
    if (!failure) {
        m_facts.orderId = orderId;
        m_facts.errorMessage.reset();
    } else {
        m_facts.errorMessage = failureText(failure, FailureTextDomain::membershipSupport);
        if (isMembershipAccessDenial(failure)) {
            m_facts.order.reset();
            m_facts.orderVerified = false;
        }
    }
    m_facts.loading = false;
    changed();
}

void MembershipSupportFormController::selectTopic(SupportTopic topic)
{
    if (!editable() || isSupplement() || !m_facts.capabilities || !m_facts.capabilities->offers(topic))
        return;
    m_facts.topic = topic;
    changed();
}

void MembershipSupportFormController::setMessage(const QString &text)
{
    if (!editable())
        return;
    m_facts.message = text;
    m_facts.errorMessage.reset();
    changed();
}

void MembershipSupportFormController::discardDraft()
{
    if (!editable())
        return;
    // Topic and linked order survive; only the text and the error go.
    m_facts.message.clear();
    m_facts.errorMessage.reset();
    changed();
}

void MembershipSupportFormController::withholdPrivateData()
{
    // Clears what the server supplied but keeps the typed message and pending command. Nothing is
    // published here, so the caller must call changed(). The denial lasts until capabilities load
    // again.
    m_facts.accessDenied = true;
    m_facts.request.reset();
    m_facts.receipt.reset();
    m_facts.order.reset();
    m_facts.orderVerified = false;
    m_facts.requestReady = false;
}

void MembershipSupportFormController::dispose()
{
    // From here current() is false, so reads still running finish without publishing.
    m_disposed = true;
}
