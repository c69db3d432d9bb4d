#include "viewmodels/messages/conversation_row_resolver.h"

#include "utils/text.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <array>

void ConversationRowResolver::setSources(ConversationRowSources sources)
{
    m_sources = std::make_shared<const ConversationRowSources>(std::move(sources));
    m_rows.clear();
    m_previousRows.clear();
    m_previousStale = false;
    m_list = {};
    m_shown.clear();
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

void ConversationRowResolver::catchUpPreviousRows()
{
    if (m_previousStale) {
        m_previousRows = m_list.toList();
        m_previousStale = false;
    }
}

void ConversationRowResolver::place(const QList<ConversationRow> &rows)
{
    m_previousRows = rows;
    m_previousStale = false;
    m_list = ConversationRowList(rows);
    m_shown.clear();
    m_shown.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        m_shown.insert(rows.at(i).conversation().key, RankedConversationRow { rows.at(i), i });
    m_ranks = ConversationRanks(rows.size());
}

const ConversationRow *ConversationRowResolver::shownRow(const ImConversationKey &key) const
{
    const auto found = m_shown.constFind(key);
    return found == m_shown.cend() ? nullptr : &found->row;
}

QList<ConversationRow> ConversationRowResolver::resolve(const QList<ImConversation> &conversations)
{
    catchUpPreviousRows();
    m_outOfPlace = 0;
    QList<ConversationRow> rows;
    rows.reserve(conversations.size());
    if (m_previousRows.isEmpty() && m_rows.isEmpty()) {
        // A first list (or one after new sources): every row is new, nothing to walk or look up.
        m_rows.reserve(conversations.size());
        for (const ImConversation &conversation : conversations) {
            ConversationRow row = ConversationRow::deferred(conversation, m_sources, ++m_revision);
            m_rows.insert(conversation.key, row);
            rows.append(std::move(row));
        }
        m_outOfPlace = rows.size();
        place(rows);
        return rows;
    }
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
            // Once the previous rows are all walked, nothing is passed over any more.
            if (next < previousCount)
                placedEarly.insert(conversation.key);
            ++m_outOfPlace;
        }
    }
    keep(rows, conversations.size());
    return rows;
}

void ConversationRowResolver::keep(const QList<ConversationRow> &rows, qsizetype shown)
{
    // Conversations that left the list are forgotten once they outnumber the ones shown.
    if (m_rows.size() > 2 * shown + 64) {
        QHash<ImConversationKey, ConversationRow> kept;
        kept.reserve(rows.size());
        for (const ConversationRow &row : std::as_const(rows))
            kept.insert(row.conversation().key, row);
        m_rows = std::move(kept);
    }
    place(rows);
}

QList<ConversationRow> ConversationRowResolver::resolve(
    const QList<ImConversation> &conversations, const QList<ImConversationKey> &changed)
{
    catchUpPreviousRows();
    if (std::optional<QList<ConversationRow>> rows = resolveChanged(conversations, changed)) {
        keep(*rows, conversations.size());
        return std::move(*rows);
    }
    return resolve(conversations);
}

std::optional<QList<ConversationRow>> ConversationRowResolver::resolveChanged(
    const QList<ImConversation> &conversations, const QList<ImConversationKey> &changed)
{
    // A live update names one conversation or a few: their old rows are taken out and their new ones put in at
    // their new places, so the other rows are neither compared nor copied one by one. The owner's word is checked
    // where the list changed (the neighbours of every new place) and by the count.
    if (m_previousRows.isEmpty() || changed.size() > kMostNamedChanges)
        return std::nullopt;
    // The scans below visit every row: the test looks at the target id's length before its text, and reads the
    // named keys and their lengths through plain arrays (the developer build calls out for every element access
    // and every iterator step, which at 10,000 rows twice an update cost more than the rest of it).
    const ImConversationKey *const named = changed.constData();
    const int namedCount = int(changed.size());
    std::array<qsizetype, kMostNamedChanges> namedLengths {};
    for (int n = 0; n < namedCount; ++n)
        namedLengths[std::size_t(n)] = named[n].targetId.size();
    const auto isChanged = [named, namedCount, &namedLengths](const ImConversationKey &key) {
        const qsizetype length = key.targetId.size();
        for (int n = 0; n < namedCount; ++n) {
            if (namedLengths[std::size_t(n)] == length && named[n].kind == key.kind
                && named[n].targetId == key.targetId)
                return true;
        }
        return false;
    };
    QList<ConversationRow> rows = m_previousRows;
    if (!changed.isEmpty()) {
        const ConversationRow *previous = m_previousRows.constData();
        for (qsizetype i = m_previousRows.size() - 1; i >= 0; --i) {
            if (isChanged(previous[i].conversation().key))
                rows.removeAt(i);
        }
    }
    QList<qsizetype> places;
    if (!changed.isEmpty()) {
        const ImConversation *list = conversations.constData();
        for (qsizetype i = 0; i < conversations.size(); ++i) {
            if (isChanged(list[i].key))
                places.append(i);
        }
    }
    if (rows.size() + places.size() != conversations.size())
        return std::nullopt;
    for (const qsizetype place : std::as_const(places))
        rows.insert(place, rowFor(conversations.at(place)));
    const auto linesUp = [&rows, &conversations](qsizetype i) {
        return i < 0 || i >= rows.size() || rows.at(i).conversation().key == conversations.at(i).key;
    };
    for (const qsizetype place : std::as_const(places)) {
        if (!linesUp(place - 1) || !linesUp(place + 1))
            return std::nullopt;
    }
    if (!linesUp(0) || !linesUp(rows.size() - 1))
        return std::nullopt;
    m_outOfPlace = places.size();
    return rows;
}

QList<ConversationRowEdit> ConversationRowResolver::editsOf(const ConversationListChange &change)
{
    // Each key once, at the place of its first mention, with its last entry, or none (null) when it left.
    // A live update names one or a few keys: held in place, without an allocation.
    QVarLengthArray<const ImConversationKey *, 8> keys;
    QVarLengthArray<const ImConversation *, 8> entries;
    QHash<ImConversationKey, qsizetype> slotOfKey; // made once there are more than a few keys
    const auto slotOf = [&keys, &slotOfKey](const ImConversationKey &key) -> qsizetype {
        if (keys.size() <= 8) {
            for (qsizetype i = 0; i < keys.size(); ++i) {
                if (*keys.at(i) == key)
                    return i;
            }
            return -1;
        }
        if (slotOfKey.isEmpty()) {
            for (qsizetype i = 0; i < keys.size(); ++i)
                slotOfKey.insert(*keys.at(i), i);
        }
        return slotOfKey.value(key, -1);
    };
    const auto note = [&](const ImConversationKey &key, const ImConversation *entry) {
        const qsizetype slot = slotOf(key);
        if (slot >= 0) {
            entries[slot] = entry;
            return;
        }
        if (!slotOfKey.isEmpty())
            slotOfKey.insert(key, keys.size());
        keys.append(&key);
        entries.append(entry);
    };
    for (const ImConversation &conversation : change.upserted) {
        // The list never holds a conversation without a target (sortImConversations drops it).
        note(conversation.key, Text::isBlank(conversation.key.targetId) ? nullptr : &conversation);
    }
    for (const ImConversationKey &key : change.removed)
        note(key, nullptr);

    QList<ConversationRowEdit> edits;
    QList<ConversationRanks::Move> moves;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto shown = m_shown.constFind(*keys.at(i));
        const ImConversation *entry = entries.at(i);
        ConversationRowEdit edit;
        if (shown != m_shown.cend()) {
            if (entry && shown->row.conversation() == *entry)
                continue;
            edit.before = *shown;
        } else if (!entry) {
            continue;
        }
        if (entry) {
            const auto kept = m_rows.constFind(entry->key);
            ConversationRow row = kept != m_rows.cend() && kept->conversation() == *entry
                ? *kept
                : ConversationRow::deferred(*entry, m_sources, ++m_revision);
            edit.after = RankedConversationRow { std::move(row), 0 };
        }
        moves.append(ConversationRanks::Move {
            edit.before ? std::optional(edit.before->order()) : std::nullopt, entry, 0 });
        edits.append(std::move(edit));
    }
    // Each row is ranked among the rows of its new pin and time as the stable merge of the conversation list places
    // it.
    m_ranks.place(moves);
    for (qsizetype i = 0; i < edits.size(); ++i) {
        if (edits.at(i).after)
            edits[i].after->rank = moves.at(i).rank;
    }
    return edits;
}

std::optional<ConversationRowUpdate> ConversationRowResolver::apply(const ConversationListChange &change)
{
    if (!m_list.isOrdered())
        return std::nullopt;
    ConversationRowUpdate update;
    update.edits = editsOf(change);
    std::optional<ConversationRowSteps> steps = m_list.edited(update.edits);
    if (!steps)
        return std::nullopt;
    update.steps = std::move(*steps);
    m_list = update.steps.after;
    m_previousStale = true;
    for (const ConversationRowEdit &edit : std::as_const(update.edits)) {
        if (edit.after) {
            const ImConversationKey &key = edit.after->row.conversation().key;
            m_shown.insert(key, *edit.after);
            m_rows.insert(key, edit.after->row);
        } else {
            m_shown.remove(edit.before->row.conversation().key);
        }
    }
    // Conversations that left the list are forgotten once they outnumber the ones shown.
    if (m_rows.size() > 2 * m_shown.size() + 64) {
        QHash<ImConversationKey, ConversationRow> kept;
        kept.reserve(m_shown.size());
        for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it)
            kept.insert(it.key(), it->row);
        m_rows = std::move(kept);
    }
    return update;
}
