#pragma once

#include "viewmodels/messages/conversation_row_rules.h"

#include <QHash>
#include <QList>
#include <QString>

// Resolves the chats list's rows and keeps them: while the sources are unchanged, a conversation equal to the one
// resolved before keeps its row (the same shared row, so the list model sees it unchanged). The walk follows the
// previous list, so a live update (one conversation changed, lifted, added or removed) compares neighbours and looks
// up or resolves only the conversations that moved or changed.
class ConversationRowResolver final {
public:
    // New sources drop every kept row.
    void setSources(ConversationRowSources sources);
    [[nodiscard]] const ConversationRowSources &sources() const { return m_sources; }

    [[nodiscard]] QList<ConversationRow> resolve(const QList<ImConversation> &conversations);
    // How many conversations the last resolve() did not find in their previous place (changed, moved, new or back
    // in the list). 0 means the rows are the previous ones in their order, less any that left.
    [[nodiscard]] qsizetype lastOutOfPlaceCount() const { return m_outOfPlace; }

private:
    // The kept row of an equal conversation, else a new one.
    [[nodiscard]] ConversationRow rowFor(const ImConversation &conversation);

    ConversationRowSources m_sources;
    QHash<ImConversationKey, ConversationRow> m_rows;
    QList<ConversationRow> m_previousRows; // the rows of the last resolve(), in order
    quint64 m_revision = 0;
    qsizetype m_outOfPlace = 0;
};
