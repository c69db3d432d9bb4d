/*
 * Declares the read-only list model that exposes share recipients to Qt views through custom
 * roles.
 */
#pragma once

#include "components/share/share_recipient_row.h"

#include <QAbstractListModel>
#include <QList>

// The rows of one recipient list.
class ShareRecipientListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        // Starting above Qt::UserRole keeps these values apart from the built-in roles that data()
        // also answers.
        NameRole = Qt::UserRole + 1,
        AvatarUrlRole,
        IsGroupRole,
        IsValidRole,
    };

    explicit ShareRecipientListModel(QObject *parent = nullptr);

    void setRows(QList<ShareRecipientRow> rows);
    // Refers to the live list, so its contents change with the next setRows.
    [[nodiscard]] const QList<ShareRecipientRow> &rows() const { return m_rows; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<ShareRecipientRow> m_rows;
};
