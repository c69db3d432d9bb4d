#pragma once

#include "viewmodels/messages/conversation_row_list.h"
#include "viewmodels/messages/conversation_row_rules.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// What a live update did to the conversation list, conversation by conversation: the entries that arrived or
// changed, as they now are, in the order the update gave them (a key named twice takes its last entry), and the keys
// that left.
struct ConversationListChange final {
    QList<ImConversation> upserted;
    QList<ImConversationKey> removed;

    [[nodiscard]] bool isEmpty() const { return upserted.isEmpty() && removed.isEmpty(); }
};

// What apply() did: each changed conversation's row before and after, and the steps from the rows before to the
// rows now.
struct ConversationRowUpdate final {
    QList<ConversationRowEdit> edits;
    ConversationRowSteps steps;
};

// Makes the chats list's rows and keeps them; a row is resolved from the sources only when its look is first asked
// for (drawn, searched or looked up), so loading 10,000 conversations resolves the visible ones. While the sources
// are unchanged, a conversation equal to the one seen before keeps its row (the same shared row, so the list model
// sees it unchanged). A whole list is walked along the previous one, so a row is made only for the conversations
// that moved or changed. A live update handed over as a change touches only its conversations: each one's row is
// found by its key, and its new place by its order, in time logarithmic in the list.
class ConversationRowResolver final {
public:
    static constexpr qsizetype kMostNamedChanges = 16;

    // New sources drop every kept row.
    void setSources(ConversationRowSources sources);
    [[nodiscard]] const ConversationRowSources &sources() const { return *m_sources; }

    [[nodiscard]] QList<ConversationRow> resolve(const QList<ImConversation> &conversations);
    // The same, told by the list's owner that only the conversations of `changed` may differ from the previous
    // list (changed, moved, new or gone) and that every other one is as it was, in the same order: only the named
    // rows are made and placed, the others neither compared nor made. A list that does not line up so where it
    // changed, or more than a few named changes, is walked the whole way.
    [[nodiscard]] QList<ConversationRow> resolve(
        const QList<ImConversation> &conversations, const QList<ImConversationKey> &changed);
    // How many conversations the last resolve() did not find in their previous place (changed, moved, new or back
    // in the list). 0 means the rows are the previous ones in their order, less any that left.
    [[nodiscard]] qsizetype lastOutOfPlaceCount() const { return m_outOfPlace; }

    // Applies a live update to the rows of the last resolve() or apply(): the rows of its conversations leave their
    // place and go in at the place of their order, where a row that moves up goes after the rows of the same pin and
    // time and one that moves down before them, as the conversation list's stable merge puts them. None when the
    // rows are not in the list's order (resolve the whole list then).
    [[nodiscard]] std::optional<ConversationRowUpdate> apply(const ConversationListChange &change);
    // The rows of the last resolve() or apply().
    [[nodiscard]] const ConversationRowList &rows() const { return m_list; }
    // The row of the conversation among them, or null.
    [[nodiscard]] const ConversationRow *shownRow(const ImConversationKey &key) const;

private:
    // The rows of a list that lines up with the previous one outside `changed`, or none.
    [[nodiscard]] std::optional<QList<ConversationRow>> resolveChanged(
        const QList<ImConversation> &conversations, const QList<ImConversationKey> &changed);
    void keep(const QList<ConversationRow> &rows, qsizetype shown);
    // The rows of a whole list, ranked by place.
    void place(const QList<ConversationRow> &rows);
    // The walks of resolve() read m_previousRows: after apply() they are made again from the rows.
    void catchUpPreviousRows();
    [[nodiscard]] QList<ConversationRowEdit> editsOf(const ConversationListChange &change);
    // The kept row of an equal conversation, else a new one.
    [[nodiscard]] ConversationRow rowFor(const ImConversation &conversation);

    // Shared with the rows not resolved yet.
    std::shared_ptr<const ConversationRowSources> m_sources = std::make_shared<const ConversationRowSources>();
    QHash<ImConversationKey, ConversationRow> m_rows; // the rows shown and the ones that left, kept for their return
    QList<ConversationRow> m_previousRows; // the rows of the last resolve(), in order, unless stale
    bool m_previousStale = false; // apply() changed the rows since
    ConversationRowList m_list;
    QHash<ImConversationKey, RankedConversationRow> m_shown; // m_list's rows by key
    // The ranks the next rows placed after (or before) every row of their pin and time get.
    qint64 m_nextLaterRank = 0;
    qint64 m_nextEarlierRank = -1;
    quint64 m_revision = 0;
    qsizetype m_outOfPlace = 0;
};
