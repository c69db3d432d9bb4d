/*
 * Lays a paged store out as one flat list: status rows on top, then the items, then at most one
 * end row. The model keeps its own copy of the status rows and the item count, and changes them
 * only between the begin and end calls Qt asks for, so the row count matches what views were told
 * even while the store is already changing. Item signals shift by the number of top rows; status
 * changes go through syncStatus, which touches only the rows that differ. Item values are read
 * from the store at the time of the call.
 */
#include "stores/paging/paged_list_model.h"

#include "stores/paging/paged_store.h"

#include <QAbstractProxyModel>

#include <algorithm>
#include <utility>

PagedListModel::PagedListModel(std::shared_ptr<PagedStore> store, bool showFailures, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(std::move(store))
    , m_showFailures(showFailures)
{
    PagedStore *raw = m_store.get();
    m_status = shownStatus();
    m_top = topRows(m_status);
    m_end = endRow(m_status);
    m_itemCount = raw->count();
    connect(raw, &PagedStore::itemsAboutToBeInserted, this, &PagedListModel::onItemsAboutToBeInserted);
    connect(raw, &PagedStore::itemsInserted, this,
        [this](qsizetype, qsizetype count) { onItemsInserted(count); });
    connect(raw, &PagedStore::itemsAboutToBeRemoved, this, &PagedListModel::onItemsAboutToBeRemoved);
    connect(raw, &PagedStore::itemsRemoved, this, [this](qsizetype, qsizetype count) { onItemsRemoved(count); });
    connect(raw, &PagedStore::itemsUpdated, this, &PagedListModel::onItemsUpdated);
    // The reset has to begin before the store swaps its rows; onItemsReset ends it once the new
    // ones are in place.
    connect(raw, &PagedStore::itemsAboutToBeReset, this, [this] { beginResetModel(); });
    connect(raw, &PagedStore::itemsReset, this, &PagedListModel::onItemsReset);
    connect(raw, &StateHolderBase::stateChanged, this, &PagedListModel::syncStatus);
}

// The delegated constructor has already connected the store and counted its items, so only the
// status rows are worked out again here. With all three parts blanked by shownStatus, item rows
// and store rows have the same numbers.
PagedListModel::PagedListModel(std::shared_ptr<PagedStore> store, ItemsOnly, QObject *parent)
    : PagedListModel(std::move(store), false, parent)
{
    // Set before any row is counted: the delegated constructor's status rows go again.
    beginResetModel();
    m_itemsOnly = true;
    m_status = shownStatus();
    m_top = topRows(m_status);
    m_end = endRow(m_status);
    endResetModel();
}

PagedListModel::~PagedListModel() = default;

PagedListStatus PagedListModel::shownStatus() const
{
    PagedListStatus status = m_showFailures ? m_store->state() : m_store->state().withFailuresHidden();
    if (m_itemsOnly) {
        status.refreshFailed = false;
        status.body = PagedListStatus::Body::None;
        status.end = PagedListStatus::End::None;
    }
    return status;
}

void PagedListModel::setEmptyLabel(const QString &label)
{
    m_emptyLabel = label;
    // The row is there only while the list is empty; otherwise indexOf gives -1 and the label is
    // just kept for later.
    const int row = int(m_top.indexOf(RowKind::Empty));
    if (row >= 0)
        Q_EMIT dataChanged(index(row), index(row));
}

void PagedListModel::setStatusText(RowKind kind, const QString &text)
{
    // Takes precedence over the shared texts, and for the empty row over the label from
    // setEmptyLabel as well.
    m_statusTexts.insert(kind, text);
    for (int row = 0; row < rowCount(); ++row)
        if (kindAt(row) == kind)
            Q_EMIT dataChanged(index(row), index(row));
}

void PagedListModel::setItemData(ItemData itemData)
{
    m_itemData = std::move(itemData);
    // Without items the range would end before it starts, so nothing is signalled.
    if (m_itemCount > 0)
        Q_EMIT dataChanged(index(itemsStart()), index(itemsStart() + int(m_itemCount) - 1));
}

int PagedListModel::itemsStart() const
{
    return int(m_top.size());
}

int PagedListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no row has children.
    if (parent.isValid())
        return 0;
    return itemsStart() + int(m_itemCount) + (m_end ? 1 : 0);
}

PagedListModel::RowKind PagedListModel::kindAt(int row) const
{
    if (row < m_top.size())
        return m_top.at(row);
    const int item = row - itemsStart();
    // With one top row and three items, rows 1 to 3 are items and row 4 is the end row. Without an
    // end row anything past the top rows answers Item, so callers check the range themselves.
    if (item < m_itemCount || !m_end)
        return RowKind::Item;
    return *m_end;
}

qsizetype PagedListModel::itemIndex(int row) const
{
    const qsizetype item = row - itemsStart();
    // Top rows give a negative number here and the end row gives the item count; both turn into
    // -1.
    return item >= 0 && item < m_itemCount ? item : -1;
}

int PagedListModel::rowOfItem(qsizetype item) const
{
    return item >= 0 && item < m_itemCount ? itemsStart() + int(item) : -1;
}

const QVariant *PagedListModel::itemAt(int row) const
{
    const qsizetype item = itemIndex(row);
    // The store may already hold fewer rows while their removal is being signalled.
    if (item < 0 || item >= m_store->count())
        return nullptr;
    return &m_store->at(item).value;
}

const QVariant *PagedListModel::valueOf(const QModelIndex &index)
{
    QModelIndex source = index;
    // Peels off stacked proxies one at a time until the index belongs to a real model. An invalid
    // index has no model, so the loop ends at once and the result is null.
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(source.model()))
        source = proxy->mapToSource(source);
    const auto *model = qobject_cast<const PagedListModel *>(source.model());
    return model ? model->itemAt(source.row()) : nullptr;
}

QVariant PagedListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RowKind kind = kindAt(index.row());
    if (role == KindRole)
        return QVariant::fromValue(kind);
    if (kind == RowKind::Item) {
        const qsizetype item = itemIndex(index.row());
        // The kept count can be ahead of the store during a removal, so a row still counted here
        // may have no item behind it.
        if (item >= m_store->count())
            return {};
        const PagedItem &row = m_store->at(item);
        if (role == KeyRole)
            return row.key;
        if (role == ItemRole)
            return row.value;
        if (role == EnabledRole)
            return true;
        // Roles not answered above, the display role included, go to the screen's function;
        // without one they are empty.
        return m_itemData ? m_itemData(row.value, role) : QVariant();
    }
    // Of the status rows only the refresh-failed one can be disabled; spinners and labels answer
    // true too.
    if (role == EnabledRole)
        return kind != RowKind::RefreshFailed || m_status.refreshEnabled;
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return statusText(kind);
    return {};
}

Qt::ItemFlags PagedListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Agrees with EnabledRole, so a view that goes by flags and a delegate that goes by the role
    // see the same row as disabled.
    if (kindAt(index.row()) == RowKind::RefreshFailed && !m_status.refreshEnabled)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}

QHash<int, QByteArray> PagedListModel::roleNames() const
{
    // Starts from Qt's own names, so the standard roles such as display stay reachable by name.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KindRole, "kind");
    names.insert(KeyRole, "key");
    names.insert(ItemRole, "item");
    names.insert(EnabledRole, "enabled");
    return names;
}

QString PagedListModel::statusText(RowKind kind) const
{
    // A stored text wins even when it is empty.
    if (const auto own = m_statusTexts.constFind(kind); own != m_statusTexts.constEnd())
        return *own;
    switch (kind) {
    case RowKind::RefreshFailed:
        return kRefreshFailedText;
    case RowKind::LoadFailed:
        return kLoadFailedText;
    case RowKind::Empty:
        return m_emptyLabel;
    case RowKind::LoadMoreFailed:
        return kLoadMoreFailedText;
    case RowKind::LoadMore:
        return kLoadMoreText;
    case RowKind::NoMore:
        return kNoMoreText;
    // The two spinner rows and item rows have no text of their own.
    default:
        return {};
    }
}

QList<PagedListModel::RowKind> PagedListModel::topRows(const PagedListStatus &status) const
{
    QList<RowKind> rows;
    // Refresh failed comes first, so it is row 0 whenever it shows; syncStatus relies on that. At
    // most one body row follows, which makes two top rows the maximum.
    if (status.refreshFailed)
        rows.append(RowKind::RefreshFailed);
    switch (status.body) {
    case PagedListStatus::Body::Spinner:
        rows.append(RowKind::Loading);
        break;
    case PagedListStatus::Body::LoadFailed:
        rows.append(RowKind::LoadFailed);
        break;
    case PagedListStatus::Body::Empty:
        rows.append(RowKind::Empty);
        break;
    case PagedListStatus::Body::None:
        break;
    }
    return rows;
}

std::optional<PagedListModel::RowKind> PagedListModel::endRow(const PagedListStatus &status)
{
    switch (status.end) {
    case PagedListStatus::End::Spinner:
        return RowKind::LoadingMore;
    case PagedListStatus::End::LoadMoreFailed:
        return RowKind::LoadMoreFailed;
    case PagedListStatus::End::LoadMore:
        return RowKind::LoadMore;
    case PagedListStatus::End::NoMore:
        return RowKind::NoMore;
    case PagedListStatus::End::None:
        return std::nullopt;
    }
    return std::nullopt;
}

// Brings the status rows in line with the store without touching the item rows. The top is handled
// first, because the place of the end row depends on how many top rows there are.
void PagedListModel::syncStatus()
{
    const PagedListStatus next = shownStatus();
    const bool enabledChanged = next.refreshEnabled != m_status.refreshEnabled;
    m_status = next;
    const QList<RowKind> top = topRows(next);
    // Compared element-wise: Qt 6.4's QList == hands memcmp the null data pointer of an empty list.
    if (!std::equal(top.cbegin(), top.cend(), m_top.cbegin(), m_top.cend())) {
        // Changed top rows are taken out and put in as a whole. Between the two steps the list is
        // empty, and the item rows start at 0 just as the view was told.
        if (!m_top.isEmpty()) {
            beginRemoveRows(QModelIndex(), 0, int(m_top.size()) - 1);
            m_top.clear();
            endRemoveRows();
        }
        if (!top.isEmpty()) {
            beginInsertRows(QModelIndex(), 0, int(top.size()) - 1);
            m_top = top;
            endInsertRows();
        }
    } else if (enabledChanged && m_top.contains(RowKind::RefreshFailed)) {
        // The same rows with another enabled state: only the refresh-failed row has to be drawn
        // again.
        Q_EMIT dataChanged(index(0), index(0));
    }
    const std::optional<RowKind> end = endRow(next);
    if (end == m_end)
        return;
    // Counted after the top rows were replaced: with one top row and five items the end row is row
    // 6.
    const int row = itemsStart() + int(m_itemCount);
    // One end row turns into another in place, for example load more into the spinner, so the
    // number of rows doesn't change.
    if (m_end && end) {
        m_end = end;
        Q_EMIT dataChanged(index(row), index(row));
    } else if (end) {
        beginInsertRows(QModelIndex(), row, row);
        m_end = end;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), row, row);
        m_end.reset();
        endRemoveRows();
    }
}

void PagedListModel::onItemsAboutToBeInserted(qsizetype first, qsizetype count)
{
    // Store positions become model rows: with one top row, 10 items inserted at 20 are rows 21 to
    // 30. The count itself waits for onItemsInserted.
    const int row = itemsStart() + int(first);
    beginInsertRows(QModelIndex(), row, row + int(count) - 1);
}

void PagedListModel::onItemsInserted(qsizetype count)
{
    // Raised before endInsertRows, since views may ask for the row count as soon as that signals.
    m_itemCount += count;
    endInsertRows();
}

void PagedListModel::onItemsAboutToBeRemoved(qsizetype first, qsizetype count)
{
    const int row = itemsStart() + int(first);
    beginRemoveRows(QModelIndex(), row, row + int(count) - 1);
}

void PagedListModel::onItemsRemoved(qsizetype count)
{
    // Until this point rowCount still includes the removed rows, as Qt expects between begin and
    // end.
    m_itemCount -= count;
    endRemoveRows();
}

// Unlike the insert and remove handlers this takes the last position, inclusive, and not a count.
void PagedListModel::onItemsUpdated(qsizetype first, qsizetype last)
{
    Q_EMIT dataChanged(index(itemsStart() + int(first)), index(itemsStart() + int(last)));
}

void PagedListModel::onItemsReset()
{
    // Everything kept is read afresh inside the open reset, so status rows and items change
    // together in one step.
    m_itemCount = m_store->count();
    m_status = shownStatus();
    m_top = topRows(m_status);
    m_end = endRow(m_status);
    endResetModel();
}
