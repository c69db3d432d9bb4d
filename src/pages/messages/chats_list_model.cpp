/*
 * Turns chats tab snapshots into a flat Qt item model and tells the views which rows moved,
 * arrived, left or changed. apply() takes in new state: it settles the notice counts and the open
 * key first, then resets for a state section, follows the snapshot's steps if they start from the
 * list held here, or else compares the two lists. Where rows shift, m_rows is replaced between the
 * matching begin and end signals, as Qt requires. rowOf() depends on a key index which those paths
 * either update as they go or mark stale, to be rebuilt at the next lookup.
 */
#include "pages/messages/chats_list_model.h"

#include "utils/clock.h"

namespace {

// The same conversation: a kept row is the same object, so most comparisons stop at the pointer.
bool sameKey(const ConversationRow &a, const ConversationRow &b)
{
    return a == b || a.conversation().key == b.conversation().key;
}

// Decides whether a row needs a dataChanged. A non-zero revision on the new row settles it by
// comparing numbers; with revision 0 the two contents are compared by value.
bool sameContent(const ConversationRow &was, const ConversationRow &now)
{
    if (was == now)
        return true;
    return now.revision() != 0 ? was.revision() == now.revision() : *was == *now;
}

} // namespace

ChatsListModel::ChatsListModel(Clock &clock, QObject *parent)
    : QAbstractListModel(parent)
    , m_clock(clock)
{
}

int ChatsListModel::sectionRows() const
{
    // A state section is one row, so loading gives a rowCount of 3. The rows section may count 0,
    // which leaves just the notice rows.
    return m_section == ChatsSection::rows ? int(m_rows.size()) : 1;
}

int ChatsListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kNoticeRows + sectionRows();
}

ChatsListModel::Kind ChatsListModel::kindAt(int row) const
{
    if (row == 0)
        return Kind::announcement;
    if (row == 1)
        return Kind::system;
    switch (m_section) {
    case ChatsSection::loading:
        return Kind::loading;
    case ChatsSection::error:
        return Kind::error;
    case ChatsSection::empty:
        return Kind::empty;
    case ChatsSection::searchEmpty:
        return Kind::searchEmpty;
    case ChatsSection::rows:
        break;
    }
    return Kind::conversation;
}

const ConversationRowContent *ChatsListModel::conversationAt(int row) const
{
    // Row 2 is place 0 in m_rows. The lower bound also covers -1, the row of an invalid index, so
    // callers may pass such a row straight in and get nullptr.
    if (m_section != ChatsSection::rows || row < kNoticeRows || row - kNoticeRows >= m_rows.size())
        return nullptr;
    return m_rows.at(row - kNoticeRows).get();
}

int ChatsListModel::rowOf(const QString &keyValue) const
{
    if (!m_rows.isOrdered()) {
        // Rows out of their order (only ever handed in whole) are looked through.
        int row = kNoticeRows;
        for (const ConversationRow &shown : m_rows) {
            if (shown.keyValue() == keyValue)
                return row;
            ++row;
        }
        return -1;
    }
    // Replacing the rows whole only marks the index stale; the cost of rebuilding it is paid here,
    // by the first lookup that needs it.
    if (m_indexStale)
        reindex();
    const auto found = m_orderByKey.constFind(keyValue);
    if (found == m_orderByKey.cend())
        return -1;
    // The order leads to a place, and the row there must still carry the key asked for. Otherwise
    // the result is -1, the same as for an unknown key.
    const qsizetype place = m_rows.placeOf(*found);
    return place < m_rows.size() && m_rows.at(place).keyValue() == keyValue ? int(place) + kNoticeRows : -1;
}

void ChatsListModel::apply(const ChatsTabSnapshot &snapshot)
{
    if (snapshot.noticeCounts != m_counts) {
        m_counts = snapshot.noticeCounts;
        Q_EMIT dataChanged(index(0), index(1));
    }
    // Both keys are needed later: the row that closes and the row that opens each have to be
    // reported. The new key is stored before the rows change, so a view reading OpenRole during
    // those signals gets the new answer.
    const std::optional<QString> previousOpen = m_openRowKey;
    m_openRowKey = snapshot.openRowKey;

    if (snapshot.section != m_section || snapshot.section != ChatsSection::rows) {
        // The section changes kind (or stays a single state row): swap it whole.
        if (snapshot.section == m_section && snapshot.errorText == m_errorText)
            return;
        beginResetModel();
        m_section = snapshot.section;
        m_errorText = snapshot.errorText;
        // Rows are held only in the rows section. In the others the list is emptied, and coming
        // back to rows passes through this reset again.
        m_rows = m_section == ChatsSection::rows ? snapshot.rows : ConversationRowList {};
        m_indexStale = true;
        endResetModel();
        return;
    }
    // The same rows when only the open row or the counts changed.
    if (!snapshot.rows.isSharedWith(m_rows)) {
        // Steps are positions relative to the list they start from, so they can be followed only
        // if that list is the one held here. Applied to another list, they would announce the
        // wrong rows.
        if (snapshot.rowSteps && snapshot.rowSteps->before.isSharedWith(m_rows))
            followSteps(*snapshot.rowSteps);
        else
            applyRows(snapshot.rows);
    }
    // Runs after the rows are in place, so rowOf() answers for the new list. Going from key A to
    // key B reports both rows; an unchanged key reports nothing, and a key without a row is passed
    // over.
    for (const std::optional<QString> &key : { previousOpen, m_openRowKey }) {
        if (key && previousOpen != m_openRowKey) {
            const int row = rowOf(*key);
            if (row >= 0)
                Q_EMIT dataChanged(index(row), index(row), { OpenRole });
        }
    }
}

void ChatsListModel::followSteps(const ConversationRowSteps &steps)
{
    if (steps.reordered) {
        reorder(steps);
        return;
    }
    // Each step carries the whole list as it stands after it, so at every end signal the model
    // agrees with what was just announced. Positions in a step refer to the list left by the step
    // before.
    for (const ConversationRowStep &step : steps.steps) {
        const int from = int(step.from) + kNoticeRows;
        const int to = int(step.to) + kNoticeRows;
        bool changed = false;
        switch (step.kind) {
        case ConversationRowStep::Kind::moved:
            // Compared before m_rows is replaced, because the old content can be read only from
            // the current list.
            changed = !sameContent(m_rows.at(step.from), step.row.row);
            // Qt wants the row in the old numbering before which the moved one lands. Going down
            // from place 1 to 3 is row 3 to 5, so the destination is 6; going up from 3 to 1 the
            // destination is simply 3.
            beginMoveRows({}, from, from, {}, step.to > step.from ? to + 1 : to);
            m_rows = step.after;
            endMoveRows();
            break;
        case ConversationRowStep::Kind::changed:
            changed = !sameContent(m_rows.at(step.from), step.row.row);
            m_rows = step.after;
            break;
        case ConversationRowStep::Kind::inserted:
            beginInsertRows({}, to, to);
            m_rows = step.after;
            endInsertRows();
            break;
        case ConversationRowStep::Kind::removed:
            beginRemoveRows({}, from, from);
            m_rows = step.after;
            endRemoveRows();
            break;
        }
        // The row already stands at its new position here, hence `to`. Inserted rows leave
        // `changed` false, since views read a new row anyway.
        if (changed)
            Q_EMIT dataChanged(index(to), index(to));
        // A stale index is rebuilt whole at the next lookup, so patching single entries would be
        // wasted.
        if (m_indexStale)
            continue;
        if (step.kind == ConversationRowStep::Kind::removed)
            m_orderByKey.remove(step.row.row.keyValue());
        else
            m_orderByKey.insert(step.row.row.keyValue(), step.row.order());
    }
    m_rows = steps.after;
}

void ChatsListModel::reorder(const ConversationRowSteps &steps)
{
    const ConversationRowList &rows = steps.after;
    // A layout change may reorder rows but not alter their number, so a different count has to be
    // a reset.
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = rows;
        m_indexStale = true;
        endResetModel();
        return;
    }
    // Many rows at once: one new order. The views' rows (current, hovered, pressed) follow their conversations: a
    // row the update did not touch keeps its order, so its place is found from it; a row it changed takes its
    // new row's place.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QModelIndexList from;
    QModelIndexList to;
    const QModelIndexList persistent = persistentIndexList();
    if (!persistent.isEmpty()) {
        QHash<QString, const ConversationRowEdit *> editOfKey;
        for (const ConversationRowEdit &edit : steps.edits) {
            if (edit.before)
                editOfKey.insert(edit.before->row.keyValue(), &edit);
        }
        for (const QModelIndex &kept : persistent) {
            const qsizetype place = kept.row() - kNoticeRows;
            // The notice rows come out negative here and are skipped: they keep their place, and
            // so do their persistent indexes.
            if (place < 0 || place >= m_rows.size())
                continue;
            const ConversationRow &row = m_rows.at(place);
            const ConversationRowEdit *edit = editOfKey.value(row.keyValue(), nullptr);
            qsizetype now = -1;
            // The edit applies only if it starts from the very row shown. One without an `after`
            // means the conversation left, giving -1.
            if (edit && edit->before->row == row)
                now = edit->after ? rows.placeOf(edit->after->order()) : -1;
            else
                now = rows.placeOf(m_rows.orderAt(place));
            // The key is checked at the place found. Without a match the persistent index becomes
            // invalid instead of pointing at some other conversation.
            const bool found = now >= 0 && now < rows.size() && rows.at(now).keyValue() == row.keyValue();
            from.append(kept);
            to.append(found ? index(int(now) + kNoticeRows, kept.column()) : QModelIndex());
        }
    }
    m_rows = rows;
    if (!m_indexStale) {
        // All removals go before the insertions. In a single pass, an edit removing a key could
        // wipe out the entry that an earlier edit had just inserted for it.
        for (const ConversationRowEdit &edit : steps.edits) {
            if (edit.before)
                m_orderByKey.remove(edit.before->row.keyValue());
        }
        for (const ConversationRowEdit &edit : steps.edits) {
            if (edit.after)
                m_orderByKey.insert(edit.after->row.keyValue(), edit.after->order());
        }
    }
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Cuts off the keys both lists share at the head and at the tail, then judges the change by the
// spans left between. From A B C to A C, the head is A and the tail is C, so the old span is 1 and
// the new span 0: B was removed.
void ChatsListModel::applyRows(const ConversationRowList &rows)
{
    m_indexStale = true; // the rows may come with other ranks, even in the same order
    // Copies taken before m_rows is replaced; `was` and `now` point into them, and the content
    // check at the end still needs the old rows.
    const QList<ConversationRow> old = m_rows.toList();
    const QList<ConversationRow> next = rows.toList();
    const qsizetype oldCount = old.size();
    const qsizetype newCount = next.size();
    const ConversationRow *was = old.constData();
    const ConversationRow *now = next.constData();
    qsizetype first = 0;
    while (first < oldCount && first < newCount && sameKey(was[first], now[first]))
        ++first;
    qsizetype oldLast = oldCount - 1;
    qsizetype newLast = newCount - 1;
    while (oldLast >= first && newLast >= first && sameKey(was[oldLast], now[newLast])) {
        --oldLast;
        --newLast;
    }
    const qsizetype oldSpan = oldLast - first + 1;
    const qsizetype newSpan = newLast - first + 1;
    const auto sameKeysAt = [was, now](qsizetype wasFrom, qsizetype nowFrom, qsizetype count) {
        for (qsizetype i = 0; i < count; ++i) {
            if (!sameKey(was[wasFrom + i], now[nowFrom + i]))
                return false;
        }
        return true;
    };
    const int at = int(first) + kNoticeRows;
    // Where the row now at i stood before (-1: new); the keys match row by row outside that.
    qsizetype shiftFrom = newCount; // rows from here on stood `shift` places further down before
    qsizetype shiftTo = newCount;
    qsizetype shift = 0;
    qsizetype movedTo = -1;
    qsizetype movedFrom = -1;
    // No structural signal is needed here; the loop at the end still reports rows whose content
    // differs.
    if (oldSpan == 0 && newSpan == 0) {
        // Same keys in the same order.
        m_rows = rows;
    } else if (oldSpan == 1 && newSpan == 0) {
        beginRemoveRows({}, at, at);
        m_rows = rows;
        m_indexStale = true;
        endRemoveRows();
        shiftFrom = first;
        shift = 1;
    } else if (oldSpan == 0 && newSpan == 1) {
        beginInsertRows({}, at, at);
        m_rows = rows;
        m_indexStale = true;
        endInsertRows();
        // movedFrom stays -1, so the loop below takes the inserted row as new and does not report
        // it as changed.
        movedTo = first;
        shiftFrom = first + 1;
        shift = -1;
    } else if (oldSpan == newSpan && oldSpan >= 2 && sameKey(now[first], was[oldLast])
        && sameKeysAt(first, first + 1, oldSpan - 1)) {
        // One row moved up (a new message lifts its conversation).
        beginMoveRows({}, int(oldLast) + kNoticeRows, int(oldLast) + kNoticeRows, {}, at);
        m_rows = rows;
        m_indexStale = true;
        endMoveRows();
        // From A B C to C A B, the new row 0 came from 2, while rows 1 and 2 came from 0 and 1.
        // Two neighbours that swap fit this case as well as the next one and are taken here.
        movedTo = first;
        movedFrom = oldLast;
        shiftFrom = first + 1;
        shiftTo = oldLast + 1;
        shift = -1;
    } else if (oldSpan == newSpan && oldSpan >= 2 && sameKey(now[newLast], was[first])
        && sameKeysAt(first + 1, first, oldSpan - 1)) {
        // One row moved down. From A B C to B C A, row 2 moves to destination 5, one past the old
        // last row, because Qt counts in the old numbering.
        beginMoveRows({}, at, at, {}, int(oldLast) + kNoticeRows + 1);
        m_rows = rows;
        m_indexStale = true;
        endMoveRows();
        movedTo = oldLast;
        movedFrom = first;
        shiftFrom = first;
        shiftTo = oldLast;
        shift = 1;
    } else {
        // Anything larger ends here, such as two arrivals at once or one conversation replaced by
        // another in the same place. A reset makes views read everything anew, so no row is
        // reported singly.
        beginResetModel();
        m_rows = rows;
        m_indexStale = true;
        endResetModel();
        return;
    }
    // Report the rows whose content changed: each row against the one of its key before.
    for (qsizetype i = 0; i < newCount; ++i) {
        qsizetype before = i;
        if (i == movedTo)
            before = movedFrom;
        else if (i >= shiftFrom && i < shiftTo)
            before = i + shift;
        if (before < 0 || sameContent(was[before], now[i]))
            continue;
        const QModelIndex changed = index(int(i) + kNoticeRows);
        Q_EMIT dataChanged(changed, changed);
    }
}

// Const because lookups trigger it; the index and its flag are mutable for that. rowOf() calls it
// only for rows in their order, since the orders stored are what placeOf() searches by.
void ChatsListModel::reindex() const
{
    m_orderByKey.clear();
    m_orderByKey.reserve(m_rows.size());
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it)
        m_orderByKey.insert(it->keyValue(), it.order());
    m_indexStale = false;
}

QVariant ChatsListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Kind kind = kindAt(index.row());
    if (role == KindRole)
        return int(kind);
    if (kind == Kind::error && role == ErrorTextRole)
        return m_errorText;
    const ConversationRowContent *row = conversationAt(index.row());
    if (!row) {
        if (role == UnreadRole && m_counts)
            return kind == Kind::announcement ? m_counts->announcementUnread : m_counts->systemUnread;
        return {};
    }
    const ImConversation &conversation = row->conversation;
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row->title;
    case KeyRole:
        return conversation.key.value();
    case SecondLineRole:
        return ConversationRowRules::secondLineText(conversation);
    case TimeRole:
        // The text depends on the clock when asked, and a conversation without an update time is
        // passed on as nullopt.
        return ConversationRowRules::formatConversationTime(conversation.updatedAt
                ? std::optional<QDateTime>(conversation.updatedAt->toDateTime())
                : std::nullopt,
            m_clock.now().toDateTime());
    case UnreadRole:
        return conversation.unreadCount;
    case BadgeRole:
        return ConversationRowRules::badgeText(conversation.unreadCount);
    case MentionRole:
        return conversation.hasUnreadMention;
    case PinnedRole:
        return conversation.isPinned;
    case GroupRole:
        return conversation.key.kind == ImConversationKind::Group;
    case ImageRole:
        return conversation.key.kind == ImConversationKind::Group ? row->groupImageUrl : row->imageUrl;
    case OpenRole:
        return m_openRowKey && *m_openRowKey == conversation.key.value();
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatsListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KindRole, "kind");
    names.insert(KeyRole, "key");
    names.insert(TitleRole, "title");
    names.insert(SecondLineRole, "secondLine");
    names.insert(TimeRole, "time");
    names.insert(UnreadRole, "unread");
    names.insert(BadgeRole, "badge");
    names.insert(MentionRole, "mention");
    names.insert(PinnedRole, "pinned");
    names.insert(GroupRole, "group");
    names.insert(ImageRole, "image");
    names.insert(OpenRole, "open");
    names.insert(ErrorTextRole, "errorText");
    return names;
}
