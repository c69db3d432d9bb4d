#pragma once

#include "viewmodels/messages/chats_tab_state.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

class Clock;

// The chats list as one list of rows: the two notice rows, then the conversation section (a loading, error,
// empty or no-match row, or one row per conversation). A new snapshot is applied in place: a snapshot that says how
// its rows came from the ones shown is followed step by step (one move, insert, remove or changed row each, or one
// layout change for many rows at once), in time logarithmic in the list; any other is compared with the rows shown,
// a conversation that moved, arrived or left being one move, insert or remove and each changed row reported. The
// place of a key is found by its order, from an index by key kept with the rows.
class ChatsListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Kind { announcement, system, loading, error, empty, searchEmpty, conversation };
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole, // the conversation's key value
        TitleRole,
        SecondLineRole,
        TimeRole, // formatted against the clock at the time of asking
        UnreadRole,
        BadgeRole, // the badge text; empty without a badge
        MentionRole,
        PinnedRole,
        GroupRole,
        ImageRole, // C2C picture or group image
        OpenRole, // the row's delete action is open
        ErrorTextRole,
    };

    static constexpr int kNoticeRows = 2;

    explicit ChatsListModel(Clock &clock, QObject *parent = nullptr);

    void apply(const ChatsTabSnapshot &snapshot);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] Kind kindAt(int row) const;
    // The conversation of a conversation row; nullptr for the other rows.
    [[nodiscard]] const ConversationRowContent *conversationAt(int row) const;
    [[nodiscard]] int rowOf(const QString &keyValue) const;
    [[nodiscard]] std::optional<ChatsNoticeCounts> noticeCounts() const { return m_counts; }
    [[nodiscard]] QString errorText() const { return m_errorText; }
    [[nodiscard]] std::optional<QString> openRowKey() const { return m_openRowKey; }
    [[nodiscard]] Clock &clock() const { return m_clock; }

private:
    [[nodiscard]] int sectionRows() const;
    void applyRows(const ConversationRowList &rows);
    void followSteps(const ConversationRowSteps &steps);
    void reorder(const ConversationRowSteps &steps);
    void reindex() const;

    Clock &m_clock;
    ChatsSection m_section = ChatsSection::loading;
    QString m_errorText;
    std::optional<ChatsNoticeCounts> m_counts;
    std::optional<QString> m_openRowKey;
    ConversationRowList m_rows;
    // The order of each row by key (the place is found from it), while the rows are in their order.
    mutable QHash<QString, ConversationOrder> m_orderByKey;
    mutable bool m_indexStale = false;
};
