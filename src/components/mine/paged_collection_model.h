#pragma once

#include "stores/paging/paged_page.h"

#include <QAbstractListModel>
#include <QList>

#include <functional>

// The shown rows of a paged collection: the items that pass the filter, in order. A new list that extends the
// old one inserts rows, one that lacks a run of the old rows removes them, the same keys repaint in place, and
// anything else resets, so loading more or removing a row keeps the scroll position.
class PagedCollectionModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        ItemRole, // the item as a QVariant
        FirstRowRole, // bool: the first shown row
        LastRowRole, // bool: the last shown row
    };

    using Filter = std::function<bool(const PagedItem &item)>;

    explicit PagedCollectionModel(QObject *parent = nullptr);

    void setFilter(Filter filter) { m_filter = std::move(filter); }
    // The collection's rows; the filter is applied here.
    void setItems(const QList<PagedItem> &items);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] const PagedItem *itemAt(int row) const;
    [[nodiscard]] const QList<PagedItem> &shown() const { return m_shown; }

private:
    Filter m_filter;
    QList<PagedItem> m_shown;
};
