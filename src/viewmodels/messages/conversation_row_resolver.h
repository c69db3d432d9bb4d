#pragma once

#include "viewmodels/messages/conversation_row_rules.h"

#include <QHash>
#include <QList>
#include <QString>

// Resolves the chats list's rows and keeps them: while the sources are unchanged, a conversation equal to the one
// resolved before reuses its row, so a live update resolves only the conversations that changed.
class ConversationRowResolver final {
public:
    // New sources drop every kept row.
    void setSources(ConversationRowSources sources);
    [[nodiscard]] const ConversationRowSources &sources() const { return m_sources; }

    [[nodiscard]] QList<ConversationRowContent> resolve(const QList<ImConversation> &conversations);

private:
    ConversationRowSources m_sources;
    QHash<ImConversationKey, ConversationRowContent> m_rows;
    quint64 m_revision = 0;
};
