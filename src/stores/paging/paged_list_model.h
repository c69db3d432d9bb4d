#pragma once

#include "stores/paging/paged_list_status.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class PagedStore;

// A paged store as rows for a view: the status rows above the items (refresh failed; first-page
// spinner, load failed or empty label), one row per item, then the end row (spinner, load more failed,
// load more, no more). Store changes arrive as precise
// insertions, removals and data changes; only a change that is none of these resets the model.
class PagedListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        KindRole = Qt::UserRole + 1, // RowKind
        KeyRole, // the item's key (items only)
        ItemRole, // the item as a QVariant (items only)
        EnabledRole, // an action row that can be used now
        // Roles of the item rows a screen adds through setItemData start here.
        FirstItemRole = Qt::UserRole + 64,
    };
    enum class RowKind {
        RefreshFailed,
        Loading,
        LoadFailed,
        Empty,
        Item,
        LoadingMore,
        LoadMoreFailed,
        LoadMore,
        NoMore,
    };
    Q_ENUM(RowKind)

    static inline const QString &kRefreshFailedText = PagedListStatus::kRefreshFailedText;
    static inline const QString &kLoadFailedText = PagedListStatus::kLoadFailedText;
    static inline const QString &kLoadMoreFailedText = PagedListStatus::kLoadMoreFailedText;
    static inline const QString &kLoadMoreText = PagedListStatus::kLoadMoreText;
    static inline const QString &kNoMoreText = PagedListStatus::kNoMoreText;

    // Qt::DisplayRole and the screen's own roles of an item row.
    using ItemData = std::function<QVariant(const QVariant &item, int role)>;

    // Without showFailures a failed first page shows no row and no refresh-failed row shows.
    explicit PagedListModel(std::shared_ptr<PagedStore> store, bool showFailures = true, QObject *parent = nullptr);
    // The item rows alone, for a screen that shows the list's status itself (a feedback card above the rows, an end
    // row of its own below them).
    struct ItemsOnly final {
    };
    PagedListModel(std::shared_ptr<PagedStore> store, ItemsOnly, QObject *parent = nullptr);
    ~PagedListModel() override;

    void setEmptyLabel(const QString &label);
    // A screen's own text for a status row in place of the shared one (a list that names what it lists).
    void setStatusText(RowKind kind, const QString &text);
    void setItemData(ItemData itemData);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] RowKind kindAt(int row) const;
    // The store row of a model row, or -1 for a status row; and back.
    [[nodiscard]] qsizetype itemIndex(int row) const;
    [[nodiscard]] int rowOfItem(qsizetype item) const;
    // The item of an item row without a copy; null for other rows.
    [[nodiscard]] const QVariant *itemAt(int row) const;
    // The item of an index of a paged list model (or of proxy models over one) as a T, pointing into the
    // store's row, so valid while that row is (never through a copy of index.data(ItemRole), which dies at the
    // end of its statement). Null for a status row, an index of another model or an item of another type.
    template<typename T> [[nodiscard]] static const T *itemOf(const QModelIndex &index)
    {
        const QVariant *item = valueOf(index);
        return item && item->metaType() == QMetaType::fromType<T>() ? static_cast<const T *>(item->constData())
                                                                    : nullptr;
    }
    [[nodiscard]] PagedListStatus status() const { return m_status; }
    [[nodiscard]] PagedStore &store() const { return *m_store; }

private:
    [[nodiscard]] static const QVariant *valueOf(const QModelIndex &index);
    [[nodiscard]] int itemsStart() const;
    // The store's status as these rows show it.
    [[nodiscard]] PagedListStatus shownStatus() const;
    [[nodiscard]] QList<RowKind> topRows(const PagedListStatus &status) const;
    [[nodiscard]] static std::optional<RowKind> endRow(const PagedListStatus &status);
    [[nodiscard]] QString statusText(RowKind kind) const;
    void syncStatus();
    void onItemsAboutToBeInserted(qsizetype first, qsizetype count);
    void onItemsInserted(qsizetype count);
    void onItemsAboutToBeRemoved(qsizetype first, qsizetype count);
    void onItemsRemoved(qsizetype count);
    void onItemsUpdated(qsizetype first, qsizetype last);
    void onItemsReset();

    std::shared_ptr<PagedStore> m_store;
    bool m_showFailures;
    bool m_itemsOnly = false;
    QString m_emptyLabel;
    QMap<RowKind, QString> m_statusTexts;
    ItemData m_itemData;
    // What the rows show now; kept apart from the store so counts stay right while a change is signalled.
    PagedListStatus m_status;
    QList<RowKind> m_top;
    qsizetype m_itemCount = 0;
    std::optional<RowKind> m_end;
};
