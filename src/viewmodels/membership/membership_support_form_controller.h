#pragma once

#include "api/membership/membership_purchase_order.h"
#include "api/membership/membership_support_message.h"
#include "api/membership/membership_support_records.h"
#include "platform/session/session_identity.h"
#include "providers/state_holder.h"
#include "services/payment/support_journal.h"
#include "viewmodels/common/screen_action_runner.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class MembershipPurchaseRepository;
class MembershipSupportRepository;

// Where the last command of a form stands: nothing sent by this form, journaled without a final answer,
// confirmed by the service, or refused by it.
enum class SupportSubmissionPhase { editing, unknown, accepted, rejected };

// What a support form publishes after every change its screens draw: what it read (capabilities, the question
// supplemented, the linked order), the draft with its topic and order, the last command with its phase and receipt,
// and its read, send and journal flags.
struct MembershipSupportFormSnapshot final {
    bool signedIn = false;
    std::optional<SupportCapabilities> capabilities;
    std::optional<SupportRequest> request;
    std::optional<MembershipPurchaseOrder> order;
    std::optional<SupportTopic> topic;
    QString message;
    std::optional<QString> errorMessage;
    std::optional<QString> orderId;
    std::optional<SupportReceipt> receipt;
    SupportSubmissionPhase phase = SupportSubmissionPhase::editing;
    std::optional<SupportCommand> pendingCommand;
    bool loading = false;
    bool submitting = false;
    bool journalReady = false;
    bool capabilitiesReady = false;
    bool accessDenied = false;
    bool orderVerified = false;
    bool operationNotFound = false;
    bool requestReady = false;
};

// One support form: a new question (optionally about one order) or a supplement to one question. It reads the
// capabilities, the question supplemented, the linked order and the journaled command; holds the draft, the
// topic and the order; and sends journal-first: the command is stored before it leaves, every resend uses the
// same operation id, an uncertain outcome is settled by reading the operation back, and the record goes only
// after a terminal answer. Reads and sends never throw for service or journal failures: they become state.
// Every result that arrives after dispose() or for another session is dropped. The state is a
// MembershipSupportFormSnapshot published on every change the screens draw.
class MembershipSupportFormController final : public StateHolder<MembershipSupportFormSnapshot> {
    Q_OBJECT

public:
    struct Dependencies {
        std::shared_ptr<MembershipSupportRepository> support;
        std::shared_ptr<MembershipPurchaseRepository> purchases;
        std::shared_ptr<SupportJournal> journal;
        SupportJournalScope journalScope;
        // The session at construction, and a reader of the current one.
        SessionIdentity identity;
        std::function<SessionIdentity()> currentIdentity;
        // A UUID v4 text per command.
        std::function<QString()> newOperationId;
    };

    explicit MembershipSupportFormController(Dependencies dependencies);
    ~MembershipSupportFormController() override;

    [[nodiscard]] const SupportFormKey &formKey() const { return m_journalScope.formKey(); }
    [[nodiscard]] bool isSupplement() const { return formKey().requestId().has_value(); }
    [[nodiscard]] bool signedIn() const { return m_facts.signedIn; }
    [[nodiscard]] const std::optional<SupportCapabilities> &capabilities() const { return m_facts.capabilities; }
    [[nodiscard]] const std::optional<SupportRequest> &request() const { return m_facts.request; }
    [[nodiscard]] const std::optional<MembershipPurchaseOrder> &order() const { return m_facts.order; }
    [[nodiscard]] std::optional<SupportTopic> topic() const { return m_facts.topic; }
    [[nodiscard]] const QString &message() const { return m_facts.message; }
    [[nodiscard]] const std::optional<QString> &errorMessage() const { return m_facts.errorMessage; }
    [[nodiscard]] const std::optional<QString> &orderId() const { return m_facts.orderId; }
    [[nodiscard]] const std::optional<SupportReceipt> &receipt() const { return m_facts.receipt; }
    [[nodiscard]] SupportSubmissionPhase phase() const { return m_facts.phase; }
    [[nodiscard]] const std::optional<SupportCommand> &pendingCommand() const { return m_facts.pendingCommand; }
    [[nodiscard]] bool loading() const { return m_facts.loading; }
    [[nodiscard]] bool submitting() const { return m_facts.submitting; }
    [[nodiscard]] bool journalReady() const { return m_facts.journalReady; }
    [[nodiscard]] bool capabilitiesReady() const { return m_facts.capabilitiesReady; }
    [[nodiscard]] bool accessDenied() const { return m_facts.accessDenied; }
    [[nodiscard]] bool orderVerified() const { return m_facts.orderVerified; }
    [[nodiscard]] bool operationNotFound() const { return m_facts.operationNotFound; }
    [[nodiscard]] bool requestReady() const { return m_facts.requestReady; }
    [[nodiscard]] bool disposed() const { return m_disposed; }

    [[nodiscard]] bool authorized() const { return authorized(m_facts); }
    [[nodiscard]] bool editable() const { return editable(m_facts); }
    [[nodiscard]] bool hasDraft() const { return !m_facts.message.isEmpty(); }
    [[nodiscard]] int graphemeCount() const { return graphemeCount(m_facts); }
    [[nodiscard]] std::optional<QString> validationMessage() const { return validationMessage(m_facts); }
    [[nodiscard]] bool canSubmit() const { return canSubmit(m_facts); }
    [[nodiscard]] bool canRetryOriginal() const { return canRetryOriginal(m_facts); }
    // The same answers over a published snapshot, with the session as it is now: what the screens draw.
    [[nodiscard]] bool authorized(const MembershipSupportFormSnapshot &form) const;
    [[nodiscard]] bool editable(const MembershipSupportFormSnapshot &form) const;
    [[nodiscard]] int graphemeCount(const MembershipSupportFormSnapshot &form) const;
    [[nodiscard]] std::optional<QString> validationMessage(const MembershipSupportFormSnapshot &form) const;
    [[nodiscard]] bool canSubmit(const MembershipSupportFormSnapshot &form) const;
    [[nodiscard]] bool canRetryOriginal(const MembershipSupportFormSnapshot &form) const;

    QCoro::Task<void> refresh();
    void selectTopic(SupportTopic topic);
    void setMessage(const QString &text);
    void discardDraft();
    QCoro::Task<void> selectOrder(QString orderId);
    QCoro::Task<void> submit();
    // The receipt screen's check of the pending command.
    QCoro::Task<void> recheck();
    // The same command again (same operation id and body) after the service did not know it.
    QCoro::Task<void> retryOriginal();
    void dispose();

private:
    [[nodiscard]] bool current() const;
    void changed();
    QCoro::Task<bool> readForm();
    QCoro::Task<void> readJournal();
    QCoro::Task<void> loadOrder(QString orderId);
    void withholdPrivateData();
    QCoro::Task<void> sendPending();
    // The answer applied to the command: the failure of the answer or of its check, else none.
    struct Settled {
        std::exception_ptr failure;
    };
    QCoro::Task<Settled> settle(QCoro::Task<SupportOperation> answer, SupportCommand command);
    QCoro::Task<void> accept(SupportOperation operation, SupportCommand command);
    QCoro::Task<void> queryPending();
    QCoro::Task<void> clearTerminal();

    std::shared_ptr<MembershipSupportRepository> m_support;
    std::shared_ptr<MembershipPurchaseRepository> m_purchases;
    std::shared_ptr<SupportJournal> m_journal;
    SupportJournalScope m_journalScope;
    SessionIdentity m_identity;
    std::function<SessionIdentity()> m_currentIdentity;
    std::function<QString()> m_newOperationId;
    // What the form read, holds and sent; published as it stands on every change the screens draw.
    MembershipSupportFormSnapshot m_facts;
    bool m_disposed = false;
};
