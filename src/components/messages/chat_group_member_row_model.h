#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// One member as the management section's list paints it: the texts are the page's (display name, role and
// status line), the flags decide the trailing badge or action button.
struct ChatGroupMemberRow final {
    qint64 userId = 0;
    QString name;
    QString subtitle;
    bool owner = false; // the "群主" badge instead of the action button
    bool pending = false; // an action runs: the button is inert

    friend bool operator==(const ChatGroupMemberRow &, const ChatGroupMemberRow &) = default;
};

// The members of the management section's "成员管理" panel, one row each; the page sets the rows anew from its
// holder's state, and rows that did not change are not announced.
class ChatGroupMemberRowModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        NameRole,
        SubtitleRole,
        OwnerRole,
        PendingRole,
        // "chat_group_member_" and the user id: how tests and accessibility find a row.
        KeyRole,
        // "chat_group_detail_member_avatar_" and the user id: the key of the row's avatar.
        AvatarKeyRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<ChatGroupMemberRow> rows);
    [[nodiscard]] const QList<ChatGroupMemberRow> &rows() const { return m_rows; }
    // The row of that member, or -1.
    [[nodiscard]] int rowOf(qint64 userId) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<ChatGroupMemberRow> m_rows;
};
