#pragma once

#include "components/common/nuvo_icons.h"
#include "components/mine/paged_collection_model.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class MineCollectionEmptyState;
class MineCollectionFooter;
class MineCollectionLoadingState;
class NuvoListView;
class PagedCollection;
class QAbstractItemDelegate;
class QProgressBar;
class QPushButton;
class QStackedLayout;

// How a collection view looks; set by its owner, changes show at the next render.
struct PagedCollectionLook final {
    NuvoIconShape icon = NuvoIconShape::Folder;
    QString emptyTitle;
    QString emptyMessage;
    std::optional<QString> filteredEmptyTitle;
    std::optional<QString> filteredEmptyMessage;
    PagedCollectionModel::Filter filter;
    // Rows run edge to edge on the background, with thin inset dividers; otherwise spaced cards.
    bool flatRows = false;
    // A divider above the first row and, at the end of the list, below the last.
    bool edgeDividers = false;
    std::optional<QColor> background;
    // The end row, a banner after a failed refresh and a retry row after a failed load-more.
    bool showListStatus = false;
};

// Draws a PagedCollection: the skeleton while it first loads, the error state when it failed with nothing to
// show, the empty state (its filtered texts when the filter hides every row), else the painted rows with the
// load-more footer, a thin progress line while it refreshes and loading more near the end. The item delegate
// paints each item row (read the item from PagedCollectionModel::ItemRole); the view adds the dividers.
class PagedCollectionView final : public QWidget {
    Q_OBJECT

public:
    PagedCollectionView(std::shared_ptr<PagedCollection> collection, PagedCollectionLook look,
        QAbstractItemDelegate *itemDelegate, QWidget *parent = nullptr);
    ~PagedCollectionView() override;

    void setLook(PagedCollectionLook look);
    // The filter's answers changed (a new search text): the rows are shown again.
    void refilter();

    [[nodiscard]] PagedCollection &collection() const { return *m_collection; }
    [[nodiscard]] PagedCollectionModel *model() const { return m_model; }
    [[nodiscard]] NuvoListView *list() const { return m_list; }
    [[nodiscard]] QProgressBar *progressLine() const { return m_progress; }
    [[nodiscard]] MineCollectionEmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] MineCollectionEmptyState *errorState() const { return m_error; }
    [[nodiscard]] MineCollectionFooter *footer() const { return m_footer; }
    [[nodiscard]] QWidget *shownState() const;
    [[nodiscard]] bool flatRows() const { return m_look.flatRows; }
    [[nodiscard]] bool edgeDividers() const { return m_look.edgeDividers; }
    [[nodiscard]] bool hasMore() const;

Q_SIGNALS:
    void itemActivated(const QString &key);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void placeOverlays();
    void checkNearEnd();

    std::shared_ptr<PagedCollection> m_collection;
    PagedCollectionLook m_look;
    QStackedLayout *m_stack = nullptr;
    MineCollectionLoadingState *m_loading = nullptr;
    MineCollectionEmptyState *m_error = nullptr;
    QWidget *m_emptyPage = nullptr;
    MineCollectionEmptyState *m_empty = nullptr;
    NuvoListView *m_list = nullptr;
    PagedCollectionModel *m_model = nullptr;
    QAbstractItemDelegate *m_rows = nullptr;
    MineCollectionFooter *m_footer = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_refreshFailed = nullptr;
};
