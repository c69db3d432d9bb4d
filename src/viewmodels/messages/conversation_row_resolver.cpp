#include "viewmodels/messages/conversation_row_resolver.h"

void ConversationRowResolver::setSources(ConversationRowSources sources)
{
    m_sources = std::move(sources);
    m_rows.clear();
}

QList<ConversationRowContent> ConversationRowResolver::resolve(const QList<ImConversation> &conversations)
{
    QList<ConversationRowContent> rows;
    rows.reserve(conversations.size());
    for (const ImConversation &conversation : conversations) {
        auto found = m_rows.find(conversation.key);
        if (found == m_rows.end() || !(found->conversation == conversation)) {
            ConversationRowContent row = ConversationRowRules::resolve(conversation, m_sources);
            row.revision = ++m_revision;
            found = m_rows.insert(conversation.key, std::move(row));
        }
        rows.append(*found);
    }
    // Conversations that left the list are forgotten once they outnumber the ones shown.
    if (m_rows.size() > 2 * conversations.size() + 64) {
        QHash<ImConversationKey, ConversationRowContent> kept;
        kept.reserve(rows.size());
        for (const ConversationRowContent &row : std::as_const(rows))
            kept.insert(row.conversation.key, row);
        m_rows = std::move(kept);
    }
    return rows;
}
