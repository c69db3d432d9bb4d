/*
 * Narrows a paged list to its item rows and keeps their order.
 */
#include "pages/user/public_user_profile_post_rows.h"

#include "stores/paging/paged_list_model.h"

PublicUserProfilePostRows::PublicUserProfilePostRows(PagedListModel *source, QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSourceModel(source);
    // Rows are tested again when the source reports changed data, so the filter follows it.
    setDynamicSortFilter(true);
}

bool PublicUserProfilePostRows::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const auto *model = static_cast<const PagedListModel *>(sourceModel());
    return model->kindAt(sourceRow) == PagedListModel::RowKind::Item;
}
