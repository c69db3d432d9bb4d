#pragma once

#include "viewmodels/messages/friends_tab_sections.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

class FriendsTabState;

// One row of the friends tab's list.
struct FriendsTabRow final {
    enum class Kind { shortcut, loading, failed, noFriends, noMatches, header, friendRow, bottomSpace };

    Kind kind = Kind::bottomSpace;
    QString cardId; // shortcuts: "new-friends" or "group-notifications"
    QString title; // shortcuts and texts of the empty and error rows
    std::optional<qint64> count;
    QString letter; // headers
    FriendsTabEntry entry; // friends

    friend bool operator==(const FriendsTabRow &, const FriendsTabRow &) = default;
};

// The rows of the friends tab under the search field: the two shortcut cards, then the friend section (loading
// rows, the error, an empty state, or the letter headers with their friends), then the bottom space.
class FriendsTabModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { KindRole = Qt::UserRole + 1, LetterRole, CardIdRole };

    static inline const QString kNewFriendsCard = QStringLiteral("new-friends");
    static inline const QString kGroupNotificationsCard = QStringLiteral("group-notifications");

    explicit FriendsTabModel(QObject *parent = nullptr);

    [[nodiscard]] static QList<FriendsTabRow> rowsFor(const FriendsTabState &state);
    void setRows(QList<FriendsTabRow> rows);
    [[nodiscard]] const FriendsTabRow &rowAt(int row) const { return m_rows.at(row); }
    // The row of the letter's header, or -1.
    [[nodiscard]] int headerRow(const QString &letter) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<FriendsTabRow> m_rows;
};
