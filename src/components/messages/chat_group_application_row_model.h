#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// One pending join application as the management section's "入群申请" panel paints it.
struct ChatGroupApplicationRow final {
    qint64 id = 0;
    QString name; // the applicant's display name
    bool memberInvite = false; // "群成员邀请 · 待群主或群管审核"
    QString message; // the application text, empty for none

    friend bool operator==(const ChatGroupApplicationRow &, const ChatGroupApplicationRow &) = default;
};

// The pending applications of the management section, one row each; set anew from the holder's state.
class ChatGroupApplicationRowModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        MemberInviteRole,
        MessageRole,
        // "chat_group_application_" and the application id: how tests and accessibility find a row.
        KeyRole,
        // "chat_group_application_approve_" or "chat_group_application_reject_" and the id: the buttons' keys.
        ApproveKeyRole,
        RejectKeyRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<ChatGroupApplicationRow> rows);
    [[nodiscard]] const QList<ChatGroupApplicationRow> &rows() const { return m_rows; }
    // The row of that application, or -1.
    [[nodiscard]] int rowOf(qint64 id) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<ChatGroupApplicationRow> m_rows;
};
