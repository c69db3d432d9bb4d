/*
 * Lays out, scrolls and paints one column of delegate-drawn rows from parallel arrays of heights
 * and measured flags, plus their running sum, the offsets. A change of rows, width, header or
 * footer updates heights first, then offsets, then the scroll range, and then measures the rows in
 * view; each step reads what the one before it wrote. Measuring can move the scroll position,
 * which calls back into scrollContentsBy(), so m_settling stops the measuring from nesting and
 * m_adjusting marks the move as the view's own. Offsets count from the first row's top; content
 * coordinates add the header height, and viewport coordinates then subtract the scroll value.
 */
#include "components/common/nuvo_list_view.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

NuvoListView::NuvoListView(QWidget *parent)
    : QAbstractItemView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar's value is read everywhere as a pixel offset into the content, so scrolling
    // has to be per pixel.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, move events would arrive only while a button is held, and the hovered row
    // would not follow the mouse.
    setMouseTracking(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

NuvoListView::~NuvoListView() = default;

void NuvoListView::setModel(QAbstractItemModel *model)
{
    // The lambda connected below belongs to this class, so it is dropped here; a former model that
    // lives on would otherwise keep calling contentChanged().
    if (QAbstractItemModel *old = this->model())
        disconnect(old, &QAbstractItemModel::rowsRemoved, this, nullptr);
    // Read before the base call, which can run reset() and fill the heights for the new model;
    // openAtEnd() needs to know how things stood before.
    const bool hadRows = !m_heights.empty();
    QAbstractItemView::setModel(model);
    if (model) {
        // rowsAboutToBeRemoved updated the heights; the geometry follows once the rows are gone.
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { contentChanged(); });
    }
    remeasure();
    openAtEnd(hadRows);
    contentChanged();
}

// With a Fixed policy a layout gives the list exactly its hinted height. contentChanged() measures
// every row when fitting, and only then announces the new hint, so the hint is a sum of real
// heights, not of estimates.
void NuvoListView::setFitsContent(bool fits)
{
    m_fitsContent = fits;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Preferred, fits ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    contentChanged();
}

void NuvoListView::setHeaderWidget(QWidget *header)
{
    if (m_header)
        m_header->removeEventFilter(this);
    m_header = header;
    if (header) {
        header->setParent(viewport());
        // Later size changes of the header arrive as LayoutRequest events, which eventFilter()
        // turns into a new layout.
        header->installEventFilter(this);
        header->show();
    }
    // Asked once the widget is parented and shown. The geometry itself is set by layoutChrome(),
    // which contentChanged() reaches through applyScrollRange().
    m_headerHeight = chromeHeight(header);
    contentChanged();
}

void NuvoListView::setFooterWidget(QWidget *footer)
{
    if (m_footer)
        m_footer->removeEventFilter(this);
    m_footer = footer;
    if (footer) {
        footer->setParent(viewport());
        footer->installEventFilter(this);
        footer->show();
    }
    m_footerHeight = chromeHeight(footer);
    contentChanged();
}

// A widget whose height depends on its width, such as wrapped text, is asked for the viewport's
// width, the width layoutChrome() will give it. No widget counts as height 0, so the sums need no
// special case.
int NuvoListView::chromeHeight(QWidget *widget) const
{
    if (!widget)
        return 0;
    const int width = viewport()->width();
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

bool NuvoListView::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_header || watched == m_footer) && event->type() == QEvent::LayoutRequest) {
        const int header = chromeHeight(m_header);
        const int footer = chromeHeight(m_footer);
        // Only a changed height leads to a new layout; a request that leaves both heights as they
        // were costs just the comparison. The event is passed on either way, so the widget still
        // handles it.
        if (header != m_headerHeight || footer != m_footerHeight) {
            m_headerHeight = header;
            m_footerHeight = footer;
            contentChanged();
        }
    }
    return QAbstractItemView::eventFilter(watched, event);
}

QSize NuvoListView::minimumSizeHint() const
{
    if (!m_fitsContent)
        return QAbstractItemView::minimumSizeHint();
    // The minimum height equals the preferred one: a fitting list has a scroll range of 0, so rows
    // squeezed out of it could not be reached.
    return { 0, sizeHint().height() };
}

QSize NuvoListView::sizeHint() const
{
    const QSize base = QAbstractItemView::sizeHint();
    if (!m_fitsContent)
        return base;
    return { base.width(), contentHeight() + 2 * frameWidth() };
}

// The hovered row is kept as a plain number, not a persistent index, so rowsInserted() and
// rowsAboutToBeRemoved() have to shift it along with the rows.
QModelIndex NuvoListView::hoveredIndex() const
{
    return m_hovered >= 0 && model() ? model()->index(m_hovered, 0, rootIndex()) : QModelIndex();
}

// The option carries the viewport's width, so a delegate can wrap to it, and height 0, since the
// height is what is being asked for. Loops build it once and share it between rows.
QStyleOptionViewItem NuvoListView::measuringOption() const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(0, 0, viewport()->width(), 0);
    return option;
}

int NuvoListView::measure(int row, const QStyleOptionViewItem &base) const
{
    const QModelIndex index = model()->index(row, 0, rootIndex());
    QAbstractItemDelegate *delegate = itemDelegateForIndex(index);
    if (!delegate)
        return 0;
    QStyleOptionViewItem option = base;
    option.index = index;
    // A negative hint becomes 0: offsets must never decrease from row to row, or the binary search
    // in rowAt() would fail.
    return std::max(0, delegate->sizeHint(option, index).height());
}

// Keeps the sum and count of measured heights in step with the flags. An estimate was never in the
// sum, so the old height is subtracted only if it was measured: a row going from 40 to 60 turns a
// sum of 100 into 120. Offsets are not touched, so the caller has to rebuild them from this row
// on.
void NuvoListView::setMeasured(int row, int height)
{
    const auto at = std::size_t(row);
    if (m_measured[at]) {
        m_measuredSum -= m_heights[at];
    } else {
        m_measured[at] = 1;
        ++m_measuredCount;
    }
    m_measuredSum += height;
    m_heights[at] = height;
}

// Subtracts the heights from the sum, so it has to run while they are still in m_heights, before
// any erase. The rows keep their height as an estimate.
void NuvoListView::forgetMeasured(int first, int last)
{
    for (auto at = std::size_t(first); at <= std::size_t(last); ++at) {
        if (!m_measured[at])
            continue;
        m_measured[at] = 0;
        --m_measuredCount;
        m_measuredSum -= m_heights[at];
    }
}

int NuvoListView::rowEstimate() const
{
    if (m_measuredCount == 0)
        return m_estimate;
    // Adding half the count before dividing rounds to the nearest pixel: a sum of 125 over 2 rows
    // gives 126 / 2 = 63, where plain division would give 62.
    return int((m_measuredSum + m_measuredCount / 2) / m_measuredCount);
}

void NuvoListView::remeasure()
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    // resizeEvent() compares against this width to tell whether rows need measuring again.
    m_measuredWidth = viewport()->width();
    // With an unchanged row count the old heights stay as estimates, so the layout hardly jumps.
    // With another count they no longer match the rows, and all start over from one measured row.
    const bool sameRows = m_heights.size() == std::size_t(rows);
    m_measured.assign(std::size_t(rows), 0);
    m_measuredSum = 0;
    m_measuredCount = 0;
    if (!sameRows) {
        m_heights.assign(std::size_t(rows), 0);
        if (rows > 0) {
            // The first row stands for all of them until the shown ones are measured; the last one in a list
            // that opens at its end, where it is shown.
            const int standIn = m_anchoredAtEnd ? rows - 1 : 0;
            setMeasured(standIn, measure(standIn, measuringOption()));
            m_estimate = m_heights[std::size_t(standIn)];
            std::fill(m_heights.begin(), m_heights.end(), m_estimate);
        }
    }
    m_headerHeight = chromeHeight(m_header);
    m_footerHeight = chromeHeight(m_footer);
    rebuildOffsets(0);
}

void NuvoListView::openAtEnd(bool hadRows)
{
    if (!m_anchoredAtEnd || hadRows || m_heights.empty() || m_fitsContent)
        return;
    // Before the shown rows are settled, so the ones at the top are never measured.
    applyScrollRange();
    // Marks the jump as the view's own, so it does not send nearEnd(). The scroll itself makes
    // scrollContentsBy() measure the rows at the end.
    m_adjusting = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    m_adjusting = false;
}

void NuvoListView::measureRow(int row)
{
    if (m_measured[std::size_t(row)])
        return;
    const int value = verticalOffset();
    // A row that starts above the viewport's top edge pushes everything below it when its height
    // changes, so the scroll position has to follow.
    const bool above = rowTop(row) < value;
    const int before = m_heights[std::size_t(row)];
    setMeasured(row, measure(row, measuringOption()));
    const int delta = m_heights[std::size_t(row)] - before;
    if (delta == 0)
        return;
    rebuildOffsets(row);
    // The range is widened before the move, since the scroll bar would cut the new value to the
    // old maximum. For example, a row estimated at 40 that measures 70 moves a position of 500 to
    // 530.
    applyScrollRange();
    if (above) {
        m_adjusting = true;
        verticalScrollBar()->setValue(value + delta);
        m_adjusting = false;
    }
}

// Works in passes: each measures the estimated rows in view, rebuilds the offsets and corrects the
// scroll position, which may bring other rows into view for the next pass. It ends when a pass
// changes no height. A further pass needs a row that was newly measured, and measured rows are
// skipped, so the passes run out.
void NuvoListView::settleShownRows()
{
    // The setValue() below comes back here through scrollContentsBy(). That inner call returns at
    // once, and the outer loop reads the new position in its next pass.
    if (m_settling || m_heights.empty() || !model())
        return;
    m_settling = true;
    const QStyleOptionViewItem option = measuringOption();
    const int rows = int(m_heights.size());
    if (m_fitsContent) {
        // The view is as tall as its rows: every row is shown.
        for (int row = 0; row < rows; ++row) {
            if (!m_measured[std::size_t(row)])
                setMeasured(row, measure(row, option));
        }
        rebuildOffsets(0);
        m_settling = false;
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    // A view scrolled to the very end stays there when the rows it shows turn out taller or shorter.
    const bool atEnd = bar->value() > 0 && bar->value() == bar->maximum();
    int lastShown = -1;
    for (;;) {
        const int value = verticalOffset();
        // From here on positions count from the first row's top, so top is negative while the
        // header is in view. A bottom of 0 or less means no row is in view.
        const int top = value - m_headerHeight;
        const int bottom = top + viewport()->height();
        if (bottom <= 0)
            break;
        const int first = std::max(0, rowAt(std::max(0, top)));
        // What stays in place is the first shown row that was measured before (the user saw it): rows
        // above it push the scroll position, not it. With none, the top edge stays in place.
        int anchor = -1;
        for (int row = first; row < rows && m_offsets[std::size_t(row)] < bottom; ++row) {
            if (m_measured[std::size_t(row)]) {
                anchor = row;
                break;
            }
        }
        int changedFrom = -1;
        int shift = 0;
        int row = first;
        // The offsets stay as they were during this loop, so it covers the rows that the old
        // layout placed in view. Rows drawn in because others shrank are picked up by the next
        // pass.
        for (; row < rows && m_offsets[std::size_t(row)] < bottom; ++row) {
            const auto at = std::size_t(row);
            if (m_measured[at])
                continue;
            const int before = m_heights[at];
            setMeasured(row, measure(row, option));
            const int delta = m_heights[at] - before;
            if (delta == 0)
                continue;
            if (changedFrom < 0)
                changedFrom = row;
            // Only changes above the fixed point move the scroll position. With row 5 as anchor,
            // and rows 3 and 4 going from 40 to 50 and 60, the shift is 10 + 20 = 30 and row 5
            // stays where it was. Without an anchor, only a row starting above the top edge
            // counts.
            if (anchor >= 0 ? row < anchor : m_offsets[at] < top)
                shift += delta;
        }
        lastShown = row - 1;
        if (changedFrom < 0)
            break;
        rebuildOffsets(changedFrom);
        applyScrollRange();
        // Uses the value read at the start of the pass, because applyScrollRange() may just have
        // cut the scroll bar's own value to a smaller maximum.
        const int next = atEnd ? bar->maximum() : value + shift;
        if (next != bar->value()) {
            m_adjusting = true;
            bar->setValue(next);
            m_adjusting = false;
        }
    }
    if (lastShown >= 0)
        reestimateBelow(lastShown);
    m_settling = false;
}

// Spreads a changed average to the unmeasured rows below the view only. Rows above keep their
// older estimate, since changing them would move the rows on screen.
void NuvoListView::reestimateBelow(int lastShown)
{
    const int estimate = rowEstimate();
    if (estimate == m_estimate)
        return;
    m_estimate = estimate;
    int changedFrom = -1;
    for (auto at = std::size_t(lastShown) + 1; at < m_heights.size(); ++at) {
        if (m_measured[at] || m_heights[at] == estimate)
            continue;
        m_heights[at] = estimate;
        if (changedFrom < 0)
            changedFrom = int(at);
    }
    if (changedFrom < 0)
        return;
    rebuildOffsets(changedFrom);
    applyScrollRange();
}

// Rewrites the entries after `from` and trusts those up to it, so `from` must be no later than the
// first changed row. Heights 40, 50, 30 give offsets 0, 40, 90, 120; the last entry is the total,
// and an empty list keeps the single 0.
void NuvoListView::rebuildOffsets(int from)
{
    m_offsets.resize(m_heights.size() + 1);
    for (std::size_t i = std::size_t(from); i < m_heights.size(); ++i)
        m_offsets[i + 1] = m_offsets[i] + m_heights[i];
}

// With offsets 0, 40, 90, 120, a y of 40 gives row 1. The end entry is left out of the search, so
// a y past the end gives the last row. An empty list or a negative y gives -1, which callers must
// rule out or clamp. Among rows sharing a top, zero-height ones are passed over for the last.
int NuvoListView::rowAt(int contentY) const
{
    // The last row whose top is at or above y.
    const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end() - 1, contentY);
    return int(it - m_offsets.begin()) - 1;
}

// Expects heights and offsets to be up to date already. The size hint is announced last because
// updateGeometries() may still measure rows and change it.
void NuvoListView::contentChanged()
{
    updateGeometries();
    viewport()->update();
    if (m_fitsContent)
        updateGeometry();
}

void NuvoListView::layoutChrome()
{
    const int value = verticalOffset();
    const int width = viewport()->width();
    if (m_header)
        m_header->setGeometry(0, -value, width, m_headerHeight);
    if (m_footer)
        m_footer->setGeometry(0, m_headerHeight + m_offsets.back() - value, width, m_footerHeight);
}

// The maximum is what does not fit: content of 1000 in a viewport of 600 scrolls from 0 to 400.
// Setting the range can cut the current value and so scroll the view, which is why callers that
// need the old position read it beforehand.
void NuvoListView::applyScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int viewportHeight = viewport()->height();
    bar->setPageStep(viewportHeight);
    bar->setSingleStep(std::max(1, fontMetrics().height() * 2));
    bar->setRange(0, m_fitsContent ? 0 : std::max(0, contentHeight() - viewportHeight));
    layoutChrome();
}

void NuvoListView::updateGeometries()
{
    // The range comes first because settleShownRows() compares the position with the maximum to
    // tell whether the view stands at its end.
    applyScrollRange();
    settleShownRows();
    QAbstractItemView::updateGeometries();
}

QRect NuvoListView::visualRect(const QModelIndex &index) const
{
    // The model can briefly have more rows than there are heights, as between
    // rowsAboutToBeRemoved() and the removal itself, so the row is checked against the heights.
    // Such a row gets an empty rectangle.
    if (!index.isValid() || index.parent() != rootIndex() || std::size_t(index.row()) >= m_heights.size())
        return {};
    return { 0, rowTop(index.row()) - verticalOffset(), viewport()->width(), m_heights[std::size_t(index.row())] };
}

QModelIndex NuvoListView::indexAt(const QPoint &point) const
{
    if (!model())
        return {};
    const int y = point.y() + verticalOffset() - m_headerHeight;
    // A negative y lies on the header, and one at or past the last offset lies on the footer or
    // below. An empty list always ends here, as its only offset is 0, so rowAt() is never asked
    // about it.
    if (y < 0 || y >= m_offsets.back())
        return {};
    return model()->index(rowAt(y), 0, rootIndex());
}

void NuvoListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.parent() != rootIndex() || std::size_t(index.row()) >= m_heights.size()
        || m_fitsContent)
        return;
    // The target's real height is needed before a position can be worked out from its bottom or
    // its middle. A row of height 0 has no valid rectangle, and the view then does not scroll to
    // it.
    measureRow(index.row());
    if (!visualRect(index).isValid())
        return;
    // The rows shown around the target are measured once it is in view and may move it: place it again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int value = scrollValueFor(visualRect(index), hint);
        if (value == verticalOffset())
            return;
        verticalScrollBar()->setValue(value);
    }
}

int NuvoListView::scrollValueFor(const QRect &rect, ScrollHint hint) const
{
    // The rectangle comes in viewport coordinates and is turned back into content coordinates, the
    // ones the scroll value is in.
    const int top = rect.top() + verticalOffset();
    const int height = viewport()->height();
    int value = verticalOffset();
    switch (hint) {
    case PositionAtTop:
        value = top;
        break;
    case PositionAtBottom:
        value = top + rect.height() - height;
        break;
    case PositionAtCenter:
        // Half of the free space goes above the row: a top of 500, a viewport of 300 and a row of
        // 100 give 500 - 100 = 400.
        value = top - (height - rect.height()) / 2;
        break;
    case EnsureVisible:
        if (top < value)
            value = top;
        else if (top + rect.height() > value + height)
            value = top + rect.height() - height;
        break;
    }
    // scrollTo() compares this result with the actual position, so a value the scroll bar cannot
    // take would never count as reached.
    return std::clamp(value, 0, verticalScrollBar()->maximum());
}

QModelIndex NuvoListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (rows == 0)
        return {};
    // Without a current row this is -1, so moving down lands on row 0, and moving up gives -2,
    // which the final clamp turns into row 0 too.
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    const int page = viewport()->height();
    int row = current;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = current - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = current + 1;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MovePageUp:
        row = current < 0 ? 0 : rowAt(std::max(0, m_offsets[std::size_t(current)] - page));
        break;
    case MovePageDown:
        // The last pixel of the rows is the furthest target, so a page past the end lands on the
        // last row. For example, from offset 500 with a page of 300 the row covering 800 is taken.
        row = current < 0 ? 0 : rowAt(std::min(m_offsets.back() - 1, m_offsets[std::size_t(current)] + page));
        break;
    default:
        break;
    }
    return model()->index(std::clamp(row, 0, rows - 1), 0, rootIndex());
}

int NuvoListView::horizontalOffset() const
{
    return 0;
}

int NuvoListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

bool NuvoListView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void NuvoListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!model() || !selectionModel() || m_heights.empty())
        return;
    const QRect normal = rect.normalized();
    const int last = int(m_heights.size()) - 1;
    const int offset = verticalOffset() - m_headerHeight;
    // Both edges are taken to row coordinates and clamped, so a rectangle reaching over the header
    // or past the last row ends at the first or last row.
    const int first = std::clamp(rowAt(std::max(0, normal.top() + offset)), 0, last);
    const int end = std::clamp(rowAt(std::max(0, normal.bottom() + offset)), 0, last);
    selectionModel()->select(
        QItemSelection(model()->index(first, 0, rootIndex()), model()->index(end, 0, rootIndex())), command);
}

QRegion NuvoListView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        const QRect top = visualRect(model()->index(range.top(), 0, rootIndex()));
        const QRect bottom = visualRect(model()->index(range.bottom(), 0, rootIndex()));
        // The rows of a range lie directly below one another, so joining the first and last
        // rectangles covers those between without visiting them.
        region += top.united(bottom);
    }
    return region;
}

void NuvoListView::paintEvent(QPaintEvent *event)
{
    if (!model() || m_heights.empty())
        return;
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int value = verticalOffset();
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const int width = viewport()->width();
    const int rows = int(m_heights.size());
    // Starts at the row under the top of the area to repaint, found by binary search, and stops at
    // the first row below it, so the cost does not grow with the length of the list.
    for (int row = std::max(0, rowAt(std::max(0, area.top() + value - m_headerHeight))); row < rows; ++row) {
        const int top = rowTop(row) - value;
        if (top > area.bottom())
            break;
        const int height = m_heights[std::size_t(row)];
        if (height == 0 || top + height < area.top())
            continue;
        const QModelIndex index = model()->index(row, 0, rootIndex());
        // Each row gets a fresh copy, so a state set or cleared for one row does not carry over to
        // the next.
        QStyleOptionViewItem option = base;
        option.index = index;
        option.rect = QRect(0, top, width, height);
        if (!(model()->flags(index) & Qt::ItemIsEnabled))
            option.state &= ~QStyle::State_Enabled;
        if (row == m_hovered)
            option.state |= QStyle::State_MouseOver;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (QAbstractItemDelegate *delegate = itemDelegateForIndex(index))
            delegate->paint(&painter, option, index);
    }
}

void NuvoListView::resizeEvent(QResizeEvent *event)
{
    // A list anchored at its end that stands there (a chat timeline at its newest row) stays there as its viewport
    // changes: the composer below grows, the window is resized, the page takes its final geometry.
    QScrollBar *bar = verticalScrollBar();
    // Read before the base class and the new range can change the position. A list short enough
    // not to scroll counts as well, 0 being its maximum, so it shows its end once the viewport
    // gets too small for it.
    const bool keepEnd = m_anchoredAtEnd && !m_fitsContent && !m_heights.empty() && bar->value() == bar->maximum();
    QAbstractItemView::resizeEvent(event);
    // Wrapped rows change height with the width; a change of height alone keeps every row's.
    if (viewport()->width() != m_measuredWidth) {
        remeasure();
        contentChanged();
    } else {
        updateGeometries();
    }
    if (keepEnd && bar->value() != bar->maximum()) {
        m_adjusting = true;
        bar->setValue(bar->maximum()); // the scroll measures the rows it brings in view, holding the end
        m_adjusting = false;
    }
}

void NuvoListView::scrollContentsBy(int dx, int dy)
{
    if (dy == 0 && dx == 0)
        return;
    // Moves the pixels already painted, and the viewport's child widgets with them, before
    // settling, which may scroll again from the new position.
    viewport()->scroll(dx, dy);
    // Rows scrolled into view are measured now; a correction above the viewport scrolls by its change.
    settleShownRows();
    // Settling may have changed the offsets or the position, so the header and footer are placed
    // anew from the current values.
    layoutChrome();
    updateEditorGeometries();
    // dy < 0: the content moved up, so the user scrolled toward the end.
    if (dy < 0 && !m_adjusting && m_nearEndDistance > 0) {
        const QScrollBar *bar = verticalScrollBar();
        // Measured after settling, against the corrected maximum: with a maximum of 1000, a
        // position of 850 and a distance of 200, the remaining 150 sends the signal. It is sent
        // again for each further step in that zone, so a receiver has to cope with repeats.
        if (bar->maximum() - bar->value() < m_nearEndDistance)
            Q_EMIT nearEnd();
    }
}

void NuvoListView::wheelEvent(QWheelEvent *event)
{
    // A list that fits its content leaves the wheel to the screen's scroll view around it.
    if (m_fitsContent) {
        // An ignored wheel event goes on to the parent widget.
        event->ignore();
        return;
    }
    QAbstractItemView::wheelEvent(event);
}

void NuvoListView::mouseMoveEvent(QMouseEvent *event)
{
    QAbstractItemView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    setHovered(index.isValid() ? index.row() : -1);
}

void NuvoListView::leaveEvent(QEvent *event)
{
    QAbstractItemView::leaveEvent(event);
    setHovered(-1);
}

void NuvoListView::setHovered(int row)
{
    if (row == m_hovered)
        return;
    // The old index is taken before m_hovered changes, so that both the row left and the row
    // entered are repainted, and nothing else.
    const QModelIndex old = hoveredIndex();
    m_hovered = row;
    if (old.isValid())
        viewport()->update(visualRect(old));
    if (row >= 0)
        viewport()->update(visualRect(hoveredIndex()));
}

void NuvoListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    if (parent != rootIndex() || !model()) {
        QAbstractItemView::rowsInserted(parent, start, end);
        return;
    }
    const int value = verticalOffset();
    // The position and the insertion point are read before any height changes. Appending uses the
    // end entry of the offsets, which exists even for an empty list.
    const int oldTop = rowTop(std::min(start, int(m_heights.size())));
    const int count = end - start + 1;
    const bool hadRows = !m_heights.empty();
    m_heights.insert(m_heights.begin() + start, std::size_t(count), 0);
    m_measured.insert(m_measured.begin() + start, std::size_t(count), 0);
    if (m_measuredCount == 0) {
        // The first row of an empty list stands for the others until the shown ones are measured (the last in
        // a list that opens at its end).
        const int standIn = m_anchoredAtEnd ? end : start;
        setMeasured(standIn, measure(standIn, measuringOption()));
        m_estimate = m_heights[std::size_t(standIn)];
    }
    const int estimate = rowEstimate();
    int addedHeight = 0;
    for (int row = start; row <= end; ++row) {
        if (!m_measured[std::size_t(row)])
            m_heights[std::size_t(row)] = estimate;
        addedHeight += m_heights[std::size_t(row)];
    }
    rebuildOffsets(start);
    if (m_hovered >= start)
        m_hovered += count;
    // The base class may ask for row geometry, so heights, offsets and the hovered row already
    // include the new rows by now.
    QAbstractItemView::rowsInserted(parent, start, end);
    applyScrollRange();
    // Rows that arrive above what the user is reading push it down by exactly their height.
    if (value > 0 && oldTop <= value && addedHeight > 0) {
        m_adjusting = true;
        verticalScrollBar()->setValue(value + addedHeight);
        m_adjusting = false;
    }
    openAtEnd(hadRows);
    // Needed even when nothing scrolled above, since new rows inside the view still carry their
    // estimate.
    settleShownRows();
    viewport()->update();
    if (m_fitsContent)
        updateGeometry();
}

void NuvoListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // The selection model would make a neighbour current and the view scroll to it: a status row that
    // goes away (the end row while refreshing) must not move what the user reads.
    const QModelIndex current = currentIndex();
    if (selectionModel() && current.isValid() && current.parent() == parent && current.row() >= start
        && current.row() <= end)
        selectionModel()->clearCurrentIndex();
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    if (parent != rootIndex() || std::size_t(end) >= m_heights.size())
        return;
    const int value = verticalOffset();
    const int removedTop = rowTop(start);
    // The end entry of the offsets makes this work for the last row too. It is read before the
    // erase, while the offsets still describe the old rows.
    const int removedHeight = m_offsets[std::size_t(end) + 1] - m_offsets[std::size_t(start)];
    forgetMeasured(start, end);
    m_heights.erase(m_heights.begin() + start, m_heights.begin() + end + 1);
    m_measured.erase(m_measured.begin() + start, m_measured.begin() + end + 1);
    rebuildOffsets(start);
    // Removing rows 3 to 5 turns a hovered row 8 into 5; a hovered row among the removed ones is
    // forgotten.
    if (m_hovered > end)
        m_hovered -= end - start + 1;
    else if (m_hovered >= start)
        m_hovered = -1;
    // Only rows lying wholly above the viewport's top edge move the position. The scroll range is
    // not updated here; the handler connected in setModel() does that once the model has dropped
    // the rows.
    if (removedTop + removedHeight <= value) {
        m_adjusting = true;
        verticalScrollBar()->setValue(value - removedHeight);
        m_adjusting = false;
    }
}

void NuvoListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (topLeft.isValid() && bottomRight.isValid() && topLeft.parent() == rootIndex()) {
        const int first = topLeft.row();
        const int last = std::min(bottomRight.row(), int(m_heights.size()) - 1);
        const QStyleOptionViewItem option = measuringOption();
        bool moved = false;
        // A row not measured yet is measured when it is shown.
        for (int row = first; row <= last; ++row) {
            if (!m_measured[std::size_t(row)])
                continue;
            const int height = measure(row, option);
            if (height != m_heights[std::size_t(row)]) {
                setMeasured(row, height);
                moved = true;
            }
        }
        if (moved) {
            // Rows before the first changed one keep their offsets, so rebuilding from there is
            // enough.
            rebuildOffsets(first);
            contentChanged();
        }
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void NuvoListView::reset()
{
    const bool hadRows = !m_heights.empty();
    QAbstractItemView::reset();
    // Row numbers from before a reset say nothing about the new rows, so the hover is dropped
    // until the mouse moves again.
    m_hovered = -1;
    remeasure();
    openAtEnd(hadRows);
    contentChanged();
}

void NuvoListView::doItemsLayout()
{
    // Forgets the measurements first; the base call then runs updateGeometries(), which measures
    // the rows in view again.
    remeasure();
    QAbstractItemView::doItemsLayout();
    layoutChrome();
}
