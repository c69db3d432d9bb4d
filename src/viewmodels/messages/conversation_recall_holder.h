#pragma once

#include "models/im/im_event.h"
#include "models/im/im_message.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_section_holder.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// The recalls a conversation screen has in flight.
struct ConversationRecallState final {
    QSet<QString> recallingMessageIds;
};

// Recall on a conversation screen: recalling an own message for everybody (or saying why not), reading an
// unknown outcome back up to three times instead of recalling again, and showing a message as recalled, whether
// this user or the chat service recalled it.
class ConversationRecallHolder final : public ConversationSectionHolder<ConversationRecallState> {
    Q_OBJECT

public:
    static constexpr int kRecallReconcileAttempts = 3;
    static constexpr qint64 kRecallReconcileLoadLimit = 100;

    ConversationRecallHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline);
    ~ConversationRecallHolder() override;

    // Whether the group's pins show a message of this id; asked of the screen (none shown without it).
    void setPinLookup(std::function<bool(const QString &messageId)> pinShows) { m_pinShows = std::move(pinShows); }

    // Recalls an own message for everybody, or says why not; an unknown outcome is read back, never resent.
    QCoro::Task<void> revokeMessage(ImMessage message);
    // Reads the conversation back up to three times; true once the recall is known to have taken effect.
    QCoro::Task<bool> reconcileUnknownRecall(QString messageId, ConversationPageSessionScope scope);
    // Shows the message as recalled and remembers its id (the newest 128 ids).
    void confirmMessageRecalled(const QString &messageId);
    // The chat service says a message was recalled: confirmed when it names this conversation, or when the
    // message (or its pin) is shown here.
    void handleRecalled(const ImMessageRecalled &recalled);

Q_SIGNALS:
    // The timeline shows the message as recalled: what refers to it (the reply target, its pin) goes next.
    void messageRecalled(const QString &messageId);

private:
    ConversationHistoryHolder &m_timeline;
    std::function<bool(const QString &messageId)> m_pinShows = [](const QString &) { return false; };
};
