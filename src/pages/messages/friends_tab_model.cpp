/*
 * Turns the tab's state into one flat list of rows and serves it to the list view. rowsFor reads
 * the state without changing anything, and setRows compares its result with the rows held and
 * picks the mildest way to tell the view. Cards, headers, friends and messages are all rows of the
 * same type, told apart by their kind.
 */
#include "pages/messages/friends_tab_model.h"

#include "viewmodels/messages/friends_tab_state.h"

namespace {

constexpr int kFriendsLoadingRows = 5;

FriendsTabRow friendsTextRow(FriendsTabRow::Kind kind, const QString &title)
{
    FriendsTabRow row;
    row.kind = kind;
    row.title = title;
    return row;
}

} // namespace

FriendsTabModel::FriendsTabModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// Both cards come first whatever the body is, then the body, then one closing row. Sections of 3
// and 1 friends give 2 + 4 + 2 + 1 = 9 rows, a failure gives 4.
QList<FriendsTabRow> FriendsTabModel::rowsFor(const FriendsTabState &state)
{
    QList<FriendsTabRow> rows;
    FriendsTabRow requests = friendsTextRow(FriendsTabRow::Kind::shortcut, QStringLiteral("新的朋友"));
    requests.cardId = kNewFriendsCard;
    requests.count = state.friendRequestCount();
    rows << requests;
    FriendsTabRow notices = friendsTextRow(FriendsTabRow::Kind::shortcut, QStringLiteral("群通知"));
    notices.cardId = kGroupNotificationsCard;
    notices.count = state.groupNotificationCount();
    rows << notices;

    switch (state.body()) {
    case FriendsTabState::Body::loading:
        for (int i = 0; i < kFriendsLoadingRows; ++i)
            rows << friendsTextRow(FriendsTabRow::Kind::loading, QString());
        break;
    case FriendsTabState::Body::failed:
        rows << friendsTextRow(FriendsTabRow::Kind::failed, FriendsTabState::kLoadFailed);
        break;
    case FriendsTabState::Body::noFriends:
        rows << friendsTextRow(FriendsTabRow::Kind::noFriends, QStringLiteral("还没有好友"));
        break;
    case FriendsTabState::Body::noMatches:
        rows << friendsTextRow(FriendsTabRow::Kind::noMatches, QStringLiteral("没有匹配的好友"));
        break;
    case FriendsTabState::Body::sections:
        for (const FriendsTabSection &section : state.sections()) {
            FriendsTabRow header;
            header.kind = FriendsTabRow::Kind::header;
            header.letter = section.letter;
            rows << header;
            for (const FriendsTabEntry &entry : section.entries) {
                FriendsTabRow row;
                row.kind = FriendsTabRow::Kind::friendRow;
                // Friend rows carry their section's letter as well, which is why headerRow must
                // also check the kind.
                row.letter = section.letter;
                row.title = entry.displayName;
                row.entry = entry;
                rows << row;
            }
        }
        break;
    }
    rows << FriendsTabRow {};
    return rows;
}

void FriendsTabModel::setRows(QList<FriendsTabRow> rows)
{
    // Renders that change nothing leave the view alone.
    if (rows == m_rows)
        return;
    // With an equal count the rows are swapped in place, even if their kinds differ, as from a
    // failure to no matches. The list cannot be empty here, since two empty lists are equal and
    // returned above, so both indexes are valid.
    if (rows.size() == m_rows.size()) {
        m_rows = std::move(rows);
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    // A different count resets the model, which invalidates the indexes the view holds.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int FriendsTabModel::headerRow(const QString &letter) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).kind == FriendsTabRow::Kind::header && m_rows.at(i).letter == letter)
            return i;
    }
    // jumpToLetter relies on this to ignore letters without a section.
    return -1;
}

int FriendsTabModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FriendsTabModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const FriendsTabRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Headers have no title, so their letter serves as the text, for screen readers too.
        return row.kind == FriendsTabRow::Kind::header ? row.letter : row.title;
    case KindRole:
        return int(row.kind);
    case LetterRole:
        return row.letter;
    case CardIdRole:
        return row.cardId;
    default:
        return {};
    }
}
