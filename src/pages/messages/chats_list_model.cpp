#include "pages/messages/chats_list_model.h"

#include "utils/clock.h"

namespace {

// The same conversation: a kept row is the same object, so most comparisons stop at the pointer.
bool sameKey(const ConversationRow &a, const ConversationRow &b)
{
    return a == b || a.conversation().key == b.conversation().key;
}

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
    if (m_section != ChatsSection::rows || row < kNoticeRows || row - kNoticeRows >= m_rows.size())
        return nullptr;
    return m_rows.at(row - kNoticeRows).get();
}

int ChatsListModel::rowOf(const QString &keyValue) const
{
    if (m_indexStale)
        reindex();
    const auto found = m_indexByKey.constFind(keyValue);
    return found == m_indexByKey.cend() ? -1 : *found + kNoticeRows;
}

void ChatsListModel::apply(const ChatsTabSnapshot &snapshot)
{
    if (snapshot.noticeCounts != m_counts) {
        m_counts = snapshot.noticeCounts;
        Q_EMIT dataChanged(index(0), index(1));
    }
    const std::optional<QString> previousOpen = m_openRowKey;
    m_openRowKey = snapshot.openRowKey;

    if (snapshot.section != m_section || snapshot.section != ChatsSection::rows) {
        // The section changes kind (or stays a single state row): swap it whole.
        if (snapshot.section == m_section && snapshot.errorText == m_errorText)
            return;
        beginResetModel();
        m_section = snapshot.section;
        m_errorText = snapshot.errorText;
        m_rows = m_section == ChatsSection::rows ? snapshot.rows : QList<ConversationRow> {};
        m_indexStale = true;
        endResetModel();
        return;
    }
    applyRows(snapshot.rows);
    for (const std::optional<QString> &key : { previousOpen, m_openRowKey }) {
        if (key && previousOpen != m_openRowKey) {
            const int row = rowOf(*key);
            if (row >= 0)
                Q_EMIT dataChanged(index(row), index(row), { OpenRole });
        }
    }
}

void ChatsListModel::applyRows(const QList<ConversationRow> &rows)
{
    const QList<ConversationRow> old = m_rows; // shared, not copied
    const qsizetype oldCount = old.size();
    const qsizetype newCount = rows.size();
    const ConversationRow *was = old.constData();
    const ConversationRow *now = rows.constData();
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
        movedTo = first;
        movedFrom = oldLast;
        shiftFrom = first + 1;
        shiftTo = oldLast + 1;
        shift = -1;
    } else if (oldSpan == newSpan && oldSpan >= 2 && sameKey(now[newLast], was[first])
        && sameKeysAt(first + 1, first, oldSpan - 1)) {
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

void ChatsListModel::reindex() const
{
    m_indexByKey.clear();
    m_indexByKey.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_indexByKey.insert(m_rows.at(i).keyValue(), int(i));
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
