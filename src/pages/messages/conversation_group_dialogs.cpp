/*
 * Turns two requests of the conversation state into dialogs over the anchor widget and tells the
 * state when each has ended. A missing anchor is reported as closed at once, because the state
 * would otherwise go on waiting for a dialog that never opened. State and anchor are held weakly,
 * so callbacks that run after one of them is gone do nothing or return an empty value.
 */
#include "pages/messages/conversation_group_dialogs.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/messages/group_read_members_dialog.h"
#include "stores/messages/user_display_name_context.h"
#include "stores/messages/user_display_names.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/conversation_receipts_holder.h"

namespace {

// The guarded pointers are taken by value, so they live in the coroutine frame across the wait;
// the state is checked again afterwards because the page may have gone meanwhile. The choice
// itself is ignored, as the dialog offers a single action.
QCoro::Task<void> awaitGroupNotice(QPointer<NuvoAlertDialog> dialog, QPointer<ConversationPageState> state)
{
    if (dialog) {
        auto choosing = dialog->choose();
        co_await std::move(choosing);
    }
    if (state)
        state->group().accessEndedNoticeClosed();
}

} // namespace

// The anchor is also the QObject parent, so this object ends with it and the creator need not keep
// a pointer.
ConversationGroupDialogs::ConversationGroupDialogs(ConversationPageState *state, QWidget *anchor)
    : QObject(anchor)
    , m_state(state)
    , m_anchor(anchor)
{
    connect(state, &ConversationPageState::accessEndedNoticeRequested, this, &ConversationGroupDialogs::showAccessEnded);
    connect(state, &ConversationPageState::groupReadMembersRequested, this, &ConversationGroupDialogs::showReadMembers);
}

void ConversationGroupDialogs::showAccessEnded(const QString &text)
{
    if (!m_anchor) {
        m_state->group().accessEndedNoticeClosed();
        return;
    }
    auto *dialog = new NuvoAlertDialog(m_anchor);
    dialog->setObjectName(QStringLiteral("conversation-group-access-ended"));
    dialog->setMessage(text);
    dialog->addAction(ConversationPageTexts::kAcknowledge, NuvoAlertDialog::kConfirmed);
    // The flag is cleared however the dialog ends, a failure to show it included.
    fireAndForget(awaitGroupNotice(dialog, m_state), [state = m_state](std::exception_ptr) {
        if (state)
            state->group().accessEndedNoticeClosed();
    });
}

void ConversationGroupDialogs::showReadMembers(const ImMessage &message)
{
    if (!m_anchor) {
        m_state->receipts().readMembersClosed();
        return;
    }
    const QPointer<QWidget> anchor = m_anchor;
    // Remarks replace the members' own names in the lists.
    GroupReadMembersDialog::RemarkResolver remark = [anchor](const QString &imUserId) {
        return anchor ? UserDisplayNameContext::namesFor(anchor).byImUserId().value(imUserId.trimmed()) : QString();
    };
    auto *dialog = new GroupReadMembersDialog(m_anchor, message.id, &m_state->receipts().groupReadState(),
        m_state->receipts().readMembersSources(message), std::move(remark));
    // Closed however it ends: finished when it closes, destroyed when the page goes first.
    const auto closed = [state = m_state] {
        if (state)
            state->receipts().readMembersClosed();
    };
    // Both signals lead to closed, so after a normal finish it runs again on destruction;
    // readMembersClosed has to bear the repeat. With the state as context, the connections end
    // when it does.
    connect(dialog, &QDialog::finished, m_state, closed);
    connect(dialog, &QObject::destroyed, m_state, closed);
    dialog->open();
}
