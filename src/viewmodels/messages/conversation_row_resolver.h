#pragma once

#include "viewmodels/messages/conversation_row_rules.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Makes the chats list's rows and keeps them; a row is resolved from the sources only when its look is first asked
// for (drawn, searched or looked up), so loading 10,000 conversations resolves the visible ones. While the sources
// are unchanged, a conversation equal to the one seen before keeps its row (the same shared row, so the list model
// sees it unchanged). The walk follows the previous list, so a live update (one conversation changed, lifted, added
// or removed) compares neighbours and makes a row only for the conversations that moved or changed.
class ConversationRowResolver final {
public:
    static constexpr qsizetype kMostNamedChanges = 16;

    // New sources drop every kept row.
    void setSources(ConversationRowSources sources);
    [[nodiscard]] const ConversationRowSources &sources() const { return *m_sources; }

    [[nodiscard]] QList<ConversationRow> resolve(const QList<ImConversation> &conversations);
    // The same, told by the list's owner that only the conversations of `changed` may differ from the previous
    // list (changed, moved, new or gone) and that every other one is as it was, in the same order: only the named
    // rows are made and placed, so one live update costs what one row costs. A list that does not line up so
    // where it changed, or more than a few named changes, is walked the whole way.
    [[nodiscard]] QList<ConversationRow> resolve(
        const QList<ImConversation> &conversations, const QList<ImConversationKey> &changed);
    // How many conversations the last resolve() did not find in their previous place (changed, moved, new or back
    // in the list). 0 means the rows are the previous ones in their order, less any that left.
    [[nodiscard]] qsizetype lastOutOfPlaceCount() const { return m_outOfPlace; }

private:
    // The rows of a list that lines up with the previous one outside `changed`, or none.
    [[nodiscard]] std::optional<QList<ConversationRow>> resolveChanged(
        const QList<ImConversation> &conversations, const QList<ImConversationKey> &changed);
    void keep(const QList<ConversationRow> &rows, qsizetype shown);
    // The kept row of an equal conversation, else a new one.
    [[nodiscard]] ConversationRow rowFor(const ImConversation &conversation);

    // Shared with the rows not resolved yet.
    std::shared_ptr<const ConversationRowSources> m_sources = std::make_shared<const ConversationRowSources>();
    QHash<ImConversationKey, ConversationRow> m_rows;
    QList<ConversationRow> m_previousRows; // the rows of the last resolve(), in order
    quint64 m_revision = 0;
    qsizetype m_outOfPlace = 0;
};
