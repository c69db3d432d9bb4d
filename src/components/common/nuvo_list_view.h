#pragma once

#include <QAbstractItemView>
#include <QPointer>

#include <vector>

// The kit's list view: one column of rows painted by the item delegate, no widget per row. A row's height
// is asked of the delegate when the row is first shown and kept; rows not shown yet count with the average
// of the measured ones, so filling, inserting, removing or changing rows costs what the shown rows cost, at
// any length. When a shown row turns out taller or shorter than its estimate and starts above the viewport,
// the scroll position moves with it, so what the user reads stays in place; at the very end the view stays
// at the end. Rows inserted above the first visible row keep the visible rows in place too (older messages
// prepended to a timeline). An optional header and footer widget scroll with the rows, above and below them.
// A list that fits its content measures every row, since its own height is their sum.
class NuvoListView : public QAbstractItemView {
    Q_OBJECT

public:
    explicit NuvoListView(QWidget *parent = nullptr);
    ~NuvoListView() override;

    void setModel(QAbstractItemModel *model) override;
    [[nodiscard]] QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    [[nodiscard]] QModelIndex indexAt(const QPoint &point) const override;
    [[nodiscard]] QSize sizeHint() const override;
    // A list that fits its content is as tall as its rows, not as the scroll area's own minimum.
    [[nodiscard]] QSize minimumSizeHint() const override;

    // Grows to the height of all its rows and never scrolls: for a list inside a screen's scroll view.
    void setFitsContent(bool fits);
    [[nodiscard]] bool fitsContent() const { return m_fitsContent; }
    // A list anchored at its end (a chat timeline) opens there: given its first rows, it shows its last ones and
    // measures only them, its last row standing in for the others until then.
    void setAnchoredAtEnd(bool anchored) { m_anchoredAtEnd = anchored; }
    // nearEnd() fires on scrolling toward the end while less than this remains below the viewport.
    void setNearEndDistance(int distance) { m_nearEndDistance = distance; }
    // Rows not shown yet count with their estimate.
    [[nodiscard]] int contentHeight() const { return m_headerHeight + m_offsets.back() + m_footerHeight; }
    // The row under the mouse, or an invalid index.
    [[nodiscard]] QModelIndex hoveredIndex() const;
    // Placed above the first row and below the last, scrolling with them; the view does not own them
    // beyond parenting them to its viewport. Null removes them.
    void setHeaderWidget(QWidget *header);
    void setFooterWidget(QWidget *footer);

Q_SIGNALS:
    void nearEnd();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    [[nodiscard]] int horizontalOffset() const override;
    [[nodiscard]] int verticalOffset() const override;
    [[nodiscard]] bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    [[nodiscard]] QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
        const QList<int> &roles = QList<int>()) override;
    void reset() override;
    void doItemsLayout() override;

private:
    [[nodiscard]] QStyleOptionViewItem measuringOption() const;
    [[nodiscard]] int measure(int row, const QStyleOptionViewItem &base) const;
    [[nodiscard]] int chromeHeight(QWidget *widget) const;
    [[nodiscard]] int rowTop(int row) const { return m_headerHeight + m_offsets[row]; }
    void layoutChrome();
    [[nodiscard]] int rowAt(int contentY) const;
    // Forgets every measurement (new rows, another width, a new layout); measured rows keep their height
    // as the estimate until they are shown again.
    void remeasure();
    // Places a list anchored at its end there when it had no rows before its latest change.
    void openAtEnd(bool hadRows);
    // Measures the shown rows that still carry an estimate (every row when fitting the content).
    void settleShownRows();
    // Measures one row now, moving the scroll position by its change when it starts above the viewport.
    void measureRow(int row);
    // The scroll position that shows a row's rectangle as the hint asks.
    [[nodiscard]] int scrollValueFor(const QRect &rect, ScrollHint hint) const;
    void setMeasured(int row, int height);
    void forgetMeasured(int first, int last);
    // The height a row not measured yet counts with.
    [[nodiscard]] int rowEstimate() const;
    // Gives the rows below the viewport that were never measured the current estimate.
    void reestimateBelow(int lastShown);
    void applyScrollRange();
    void rebuildOffsets(int from);
    void contentChanged();
    void setHovered(int row);

    // m_heights[i] is row i's height, measured or estimated; m_offsets[i] its top in content coordinates
    // (one more entry: the end); m_measured[i] tells a measured height from an estimate.
    std::vector<int> m_heights;
    std::vector<int> m_offsets { 0 };
    std::vector<char> m_measured;
    qint64 m_measuredSum = 0;
    int m_measuredCount = 0;
    // What the rows below the viewport were last estimated with.
    int m_estimate = 0;
    bool m_settling = false;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_footer;
    int m_headerHeight = 0;
    int m_footerHeight = 0;
    int m_measuredWidth = -1;
    // Set while the view moves its own scroll position (keeping rows in place), which is no user scroll.
    bool m_adjusting = false;
    int m_nearEndDistance = 0;
    int m_hovered = -1;
    bool m_fitsContent = false;
    bool m_anchoredAtEnd = false;
};
