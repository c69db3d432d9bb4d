/*
 * Declares a read-only list model that hands out whole announcement records under one role, so a
 * delegate needs no role per field.
 */
#pragma once

#include "api/notification/notification_records.h"

#include <QAbstractListModel>
#include <QList>

// The official announcements, one card each; the delegate paints them.
class AnnouncementListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles {
        ItemRole = Qt::UserRole + 1, // the AnnouncementSummary
    };

    explicit AnnouncementListModel(QObject *parent = nullptr);

    void setItems(QList<AnnouncementSummary> items);
    // Null outside the list. The pointer goes into the model's own list, so do not keep it past
    // the next setItems().
    [[nodiscard]] const AnnouncementSummary *itemAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<AnnouncementSummary> m_items;
};

// Lets a QVariant carry the record out of data() and back into the delegate.
Q_DECLARE_METATYPE(AnnouncementSummary)
