#pragma once

#include "api/notification/notification_records.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

// The shown notices of the notification center, one row each; the delegate paints them.
class NotificationListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles {
        ItemRole = Qt::UserRole + 1, // the NotificationItem
        EnabledRole, // false while the notice is being opened
        TimeTextRole,
        AccessibleTextRole,
    };

    explicit NotificationListModel(QObject *parent = nullptr);

    void setItems(QList<NotificationItem> items, QSet<qint64> openingIds);
    [[nodiscard]] const NotificationItem *itemAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<NotificationItem> m_items;
    QSet<qint64> m_openingIds;
};

Q_DECLARE_METATYPE(NotificationItem)
