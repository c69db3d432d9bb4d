#include "viewmodels/membership/membership_support_form_controller.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_purchase_repository.h"
#include "api/membership/membership_support_repository.h"

#include "utils/client_error.h"

#include <QPointer>

namespace {

// The ApiException of the failure, if it is one.
std::optional<ApiException> supportApiFailure(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        return failure;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

const ScreenErrorTexts &membershipSupportErrorTexts()
{
    static const ScreenErrorTexts texts {
        {
            [](const std::exception_ptr &error) -> std::optional<QString> {
                if (isMembershipAccessDenial(error))
                    return QStringLiteral("当前无法访问这条购买支持记录，请重新确认身份");
                return std::nullopt;
            },
            [](const std::exception_ptr &error) -> std::optional<QString> {
                const std::optional<ApiException> failure = supportApiFailure(error);
                if (failure && failure->code() == 50304)
                    return QStringLiteral("购买支持暂未开放，问题尚未发送");
                if (failure && failure->statusCode() == 409)
                    return QStringLiteral("支持记录已更新，请查看当前状态后再提交");
                return std::nullopt;
            },
        },
        false, QStringLiteral("同步失败，请重试；已输入的说明仍保留") };
    return texts;
}

MembershipSupportFormController::MembershipSupportFormController(Dependencies dependencies)
    : m_support(std::move(dependencies.support))
    , m_purchases(std::move(dependencies.purchases))
    , m_journal(std::move(dependencies.journal))
    , m_journalScope(std::move(dependencies.journalScope))
    , m_identity(std::move(dependencies.identity))
    , m_currentIdentity(std::move(dependencies.currentIdentity))
    , m_newOperationId(std::move(dependencies.newOperationId))
    , m_signedIn(m_identity.userId && !m_identity.userId->isEmpty())
    , m_orderId(m_journalScope.formKey().orderId())
{
    setState(facts());
}

MembershipSupportFormController::~MembershipSupportFormController() = default;

MembershipSupportFormSnapshot MembershipSupportFormController::facts() const
{
    return MembershipSupportFormSnapshot { m_signedIn, m_capabilities, m_request, m_order, m_topic, m_message,
        m_errorMessage, m_orderId, m_receipt, m_phase, m_pendingCommand, m_loading, m_submitting, m_journalReady,
        m_capabilitiesReady, m_accessDenied, m_orderVerified, m_operationNotFound, m_requestReady };
}

bool MembershipSupportFormController::current() const
{
    return !m_disposed && m_currentIdentity && m_currentIdentity() == m_identity;
}

void MembershipSupportFormController::changed()
{
    if (current())
        setState(facts());
}

bool MembershipSupportFormController::authorized() const
{
    return m_signedIn && !m_accessDenied && current();
}

bool MembershipSupportFormController::editable() const
{
    return authorized() && !m_submitting && !m_loading && m_journalReady && !m_pendingCommand
        && m_phase != SupportSubmissionPhase::accepted;
}

int MembershipSupportFormController::graphemeCount() const
{
    try {
        return SupportMessage::count(m_message);
    } catch (...) {
        if (!isSupportMessageRuleError(std::current_exception()))
            throw;
        return 0;
    }
}

std::optional<QString> MembershipSupportFormController::validationMessage() const
{
    try {
        (void)SupportMessage::parse(m_message);
        return std::nullopt;
    } catch (const ClientError &failure) {
        if (!isSupportMessageRuleError(std::current_exception()))
            throw;
        return failure.message();
    }
}

QCoro::Task<void> MembershipSupportFormController::refresh()
{
    if (!current() || m_loading || m_submitting)
        co_return;
    if (!m_signedIn) {
        m_accessDenied = true;
        m_errorMessage = QStringLiteral("请先登录后查看购买支持");
        changed();
        co_return;
    }
    m_loading = true;
    m_capabilitiesReady = false;
    m_requestReady = false;
    m_orderVerified = false;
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
    if (failure && current()) {
        if (isMembershipAccessDenial(failure))
            withholdPrivateData();
        m_errorMessage = ScreenActionRunner::messageOf(failure, membershipSupportErrorTexts());
    } else if (!failure && stillCurrent) {
        if (!m_journalReady) {
            co_await readJournal();
            if (!self)
                co_return;
        }
        if (m_pendingCommand && current()) {
            co_await queryPending();
            if (!self)
                co_return;
        }
    }
    if (current()) {
        m_loading = false;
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
    m_capabilities = capabilities;
    m_capabilitiesReady = true;
    m_accessDenied = false;
    m_errorMessage.reset();
    if (!m_topic && !capabilities.topics.isEmpty())
        m_topic = capabilities.topics.first();
    const SupportFormKey &key = formKey();
    if (key.requestId() && capabilities.queryEnabled) {
        auto readingRequest = m_support->loadRequest(*key.requestId());
        SupportRequest request = co_await std::move(readingRequest);
        if (!self || !current())
            co_return false;
        if (request.requestId != *key.requestId() || (key.orderId() && request.orderId != key.orderId()))
            throwMembershipSupportDataError();
        m_topic = request.topic;
        m_orderId = request.orderId;
        m_request = std::move(request);
        m_requestReady = true;
    }
    if (m_orderId) {
        co_await loadOrder(*m_orderId);
        if (!self)
            co_return false;
    }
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
    if (!read) {
        m_journalReady = false;
        m_errorMessage = QStringLiteral("无法安全读取原操作记录，暂不能发送，请重试");
        co_return;
    }
    m_pendingCommand = stored;
    m_journalReady = true;
    if (!stored)
        co_return;
    m_message = stored->message();
    if (!m_receipt)
        m_phase = SupportSubmissionPhase::unknown;
    if (!isSupplement()) {
        m_topic = stored->topic();
        m_orderId = stored->orderId();
    }
}

QCoro::Task<void> MembershipSupportFormController::loadOrder(QString orderId)
{
    QPointer<MembershipSupportFormController> self(this);
    auto reading = m_purchases->loadOrder(orderId);
    MembershipPurchaseOrder order = co_await std::move(reading);
    if (!self || !current())
        co_return;
    if (order.orderId != orderId)
        throwMembershipSupportDataError();
    m_order = std::move(order);
    m_orderVerified = true;
}

QCoro::Task<void> MembershipSupportFormController::selectOrder(QString orderId)
{
    if (!editable() || m_loading || formKey().orderId() || formKey().requestId())
        co_return;
    m_loading = true;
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
    if (!failure) {
        m_orderId = orderId;
        m_errorMessage.reset();
    } else {
        m_errorMessage = ScreenActionRunner::messageOf(failure, membershipSupportErrorTexts());
        if (isMembershipAccessDenial(failure)) {
            m_order.reset();
            m_orderVerified = false;
        }
    }
    m_loading = false;
    changed();
}

void MembershipSupportFormController::selectTopic(SupportTopic topic)
{
    if (!editable() || isSupplement() || !m_capabilities || !m_capabilities->offers(topic))
        return;
    m_topic = topic;
    changed();
}

void MembershipSupportFormController::setMessage(const QString &text)
{
    if (!editable())
        return;
    m_message = text;
    m_errorMessage.reset();
    changed();
}

void MembershipSupportFormController::discardDraft()
{
    if (!editable())
        return;
    m_message.clear();
    m_errorMessage.reset();
    changed();
}

void MembershipSupportFormController::withholdPrivateData()
{
    m_accessDenied = true;
    m_request.reset();
    m_receipt.reset();
    m_order.reset();
    m_orderVerified = false;
    m_requestReady = false;
}

void MembershipSupportFormController::dispose()
{
    m_disposed = true;
}
