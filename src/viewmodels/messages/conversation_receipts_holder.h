#pragma once

#include "models/im/im_event.h"
#include "models/im/im_message.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_section_holder.h"
#include "viewmodels/messages/group_read_members_controller.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class C2cReadReporter;
class C2cReadState;
class GroupReadState;

// The read-members dialog a conversation screen has open.
struct ConversationReceiptsState final {
    bool showingReadMembers = false;
};

// Read reporting and receipts of a conversation screen: the one-to-one read mark and the group read receipts,
// each through a debounced reporter that reports only while the screen is loaded, shown, on top and in the
// foreground; the peer's read time and the group's receipts; and the read-members dialog of the user's own group
// messages, one at a time.
class ConversationReceiptsHolder final : public ConversationSectionHolder<ConversationReceiptsState> {
    Q_OBJECT

public:
    // The context's clock drives the reporters.
    ConversationReceiptsHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline);
    ~ConversationReceiptsHolder() override;

    [[nodiscard]] C2cReadState &peerReadState() const { return *m_peerReadState; }
    [[nodiscard]] GroupReadState &groupReadState() const { return *m_groupReadState; }
    [[nodiscard]] C2cReadReporter &readReporter() const { return *m_readReporter; }
    [[nodiscard]] C2cReadReporter &groupReadReporter() const { return *m_groupReadReporter; }

    // Disposes the reporters and the group's receipts.
    void teardown();
    // The route came (back) on top: reads are reported again; on a return group receipts are queried again.
    void routeBecameCurrent(bool returned);
    // Wakes both reporters (the load ended, the application returned to the foreground).
    void wake();
    void requestGroupReport();
    void invalidateGroupQueries();
    void applyReceipt(const ImC2cReadReceipt &receipt);
    void applyReceipt(const ImGroupReadReceipt &receipt);

    QCoro::Task<void> markConversationRead();
    QCoro::Task<bool> sendConversationRead();
    QCoro::Task<bool> syncGroupReadReceipts();
    [[nodiscard]] bool canReportC2cRead() const;
    [[nodiscard]] bool canReportGroupRead() const;

    // Asks the page to open the read-members dialog of one of the user's group messages (one at a time); the page
    // takes the dialog's sources from readMembersSources() and calls readMembersClosed() when it has closed.
    void showGroupReadMembers(const ImMessage &message);
    [[nodiscard]] GroupReadMembersController::Sources readMembersSources(const ImMessage &message);
    void readMembersClosed();

Q_SIGNALS:
    void groupReadMembersRequested(const ImMessage &message);

private:
    [[nodiscard]] bool groupReadMembersValid(const QString &messageId, const ConversationPageSessionScope &scope) const;
    QCoro::Task<void> refreshGroupReadCounts(QString messageId, ConversationPageSessionScope scope);

    ConversationHistoryHolder &m_timeline;
    std::unique_ptr<C2cReadState> m_peerReadState;
    std::unique_ptr<GroupReadState> m_groupReadState;
    std::unique_ptr<C2cReadReporter> m_readReporter;
    std::unique_ptr<C2cReadReporter> m_groupReadReporter;
    std::optional<ConversationPageSessionScope> m_readMembersScope;
};
