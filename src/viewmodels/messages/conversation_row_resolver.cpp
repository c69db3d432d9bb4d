#include "viewmodels/messages/conversation_row_resolver.h"

#include <QSet>

void ConversationRowResolver::setSources(ConversationRowSources sources)
{
    m_sources = std::make_shared<const ConversationRowSources>(std::move(sources));
    m_rows.clear();
    m_previousRows.clear();
}

ConversationRow ConversationRowResolver::rowFor(const ImConversation &conversation)
{
    auto found = m_rows.find(conversation.key);
    if (found != m_rows.end() && found->conversation() == conversation)
        return *found;
    ConversationRow row = ConversationRow::deferred(conversation, m_sources, ++m_revision);
    m_rows.insert(conversation.key, row);
    return row;
}

QList<ConversationRow> ConversationRowResolver::resolve(const QList<ImConversation> &conversations)
{
    m_outOfPlace = 0;
    QList<ConversationRow> rows;
    rows.reserve(conversations.size());
    // Conversations placed ahead of their previous place (changed, lifted or new): their old place is skipped.
    QSet<ImConversationKey> placedEarly;
    // The walk compares with the conversations the previous rows were resolved from.
    const qsizetype previousCount = m_previousRows.size();
    const ConversationRow *previous = m_previousRows.constData();
    qsizetype next = 0; // the walk's place in the previous rows
    for (const ImConversation &conversation : conversations) {
        // The common case first: the previous row here is this conversation's, unchanged.
        if (next < previousCount && previous[next].conversation() == conversation) {
            rows.append(previous[next]);
            ++next;
            continue;
        }
        while (next < previousCount && !placedEarly.isEmpty() && placedEarly.remove(previous[next].conversation().key))
            ++next;
        if (next < previousCount && previous[next].conversation() == conversation) {
            rows.append(previous[next]);
            ++next;
        } else if (next + 1 < previousCount && previous[next + 1].conversation() == conversation) {
            // The previous one here left the list or moved further down (then it is looked up there).
            rows.append(previous[next + 1]);
            next += 2;
        } else {
            rows.append(rowFor(conversation));
            placedEarly.insert(conversation.key);
            ++m_outOfPlace;
        }
    }
    // Conversations that left the list are forgotten once they outnumber the ones shown.
    if (m_rows.size() > 2 * conversations.size() + 64) {
        QHash<ImConversationKey, ConversationRow> kept;
        kept.reserve(rows.size());
        for (const ConversationRow &row : std::as_const(rows))
            kept.insert(row.conversation().key, row);
        m_rows = std::move(kept);
    }
    m_previousRows = rows;
    return rows;
}
