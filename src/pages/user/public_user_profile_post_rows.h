#pragma once

#include <QSortFilterProxyModel>

class PagedListModel;

// The post rows of a paged list without its status rows: the public profile shows its own empty text and its
// own "加载更多" button under the posts.
class PublicUserProfilePostRows final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit PublicUserProfilePostRows(PagedListModel *source, QObject *parent = nullptr);

protected:
    [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
