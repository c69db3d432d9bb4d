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
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

NuvoListView::~NuvoListView() = default;

void NuvoListView::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, &QAbstractItemModel::rowsRemoved, this, nullptr);
    QAbstractItemView::setModel(model);
    if (model) {
        // rowsAboutToBeRemoved updated the heights; the geometry follows once the rows are gone.
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { contentChanged(); });
    }
    measureAll();
    contentChanged();
}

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
        header->installEventFilter(this);
        header->show();
    }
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
        if (header != m_headerHeight || footer != m_footerHeight) {
            m_headerHeight = header;
            m_footerHeight = footer;
            contentChanged();
        }
    }
    return QAbstractItemView::eventFilter(watched, event);
}

QSize NuvoListView::sizeHint() const
{
    const QSize base = QAbstractItemView::sizeHint();
    if (!m_fitsContent)
        return base;
    return { base.width(), contentHeight() + 2 * frameWidth() };
}

QModelIndex NuvoListView::hoveredIndex() const
{
    return m_hovered >= 0 && model() ? model()->index(m_hovered, 0, rootIndex()) : QModelIndex();
}

int NuvoListView::measure(int row, const QStyleOptionViewItem &base) const
{
    const QModelIndex index = model()->index(row, 0, rootIndex());
    QAbstractItemDelegate *delegate = itemDelegateForIndex(index);
    if (!delegate)
        return 0;
    QStyleOptionViewItem option = base;
    option.index = index;
    return std::max(0, delegate->sizeHint(option, index).height());
}

void NuvoListView::measureAll()
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    m_heights.assign(std::size_t(rows), 0);
    m_measuredWidth = viewport()->width();
    if (rows > 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = QRect(0, 0, m_measuredWidth, 0);
        for (int row = 0; row < rows; ++row)
            m_heights[std::size_t(row)] = measure(row, option);
    }
    m_headerHeight = chromeHeight(m_header);
    m_footerHeight = chromeHeight(m_footer);
    rebuildOffsets(0);
}

void NuvoListView::rebuildOffsets(int from)
{
    m_offsets.resize(m_heights.size() + 1);
    for (std::size_t i = std::size_t(from); i < m_heights.size(); ++i)
        m_offsets[i + 1] = m_offsets[i] + m_heights[i];
}

int NuvoListView::rowAt(int contentY) const
{
    // The last row whose top is at or above y.
    const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end() - 1, contentY);
    return int(it - m_offsets.begin()) - 1;
}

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

void NuvoListView::updateGeometries()
{
    QScrollBar *bar = verticalScrollBar();
    const int viewportHeight = viewport()->height();
    bar->setPageStep(viewportHeight);
    bar->setSingleStep(std::max(1, fontMetrics().height() * 2));
    bar->setRange(0, m_fitsContent ? 0 : std::max(0, contentHeight() - viewportHeight));
    layoutChrome();
    QAbstractItemView::updateGeometries();
}

QRect NuvoListView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || std::size_t(index.row()) >= m_heights.size())
        return {};
    return { 0, rowTop(index.row()) - verticalOffset(), viewport()->width(), m_heights[std::size_t(index.row())] };
}

QModelIndex NuvoListView::indexAt(const QPoint &point) const
{
    if (!model())
        return {};
    const int y = point.y() + verticalOffset() - m_headerHeight;
    if (y < 0 || y >= m_offsets.back())
        return {};
    return model()->index(rowAt(y), 0, rootIndex());
}

void NuvoListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const QRect rect = visualRect(index);
    if (!rect.isValid() || m_fitsContent)
        return;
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
        value = top - (height - rect.height()) / 2;
        break;
    case EnsureVisible:
        if (top < value)
            value = top;
        else if (top + rect.height() > value + height)
            value = top + rect.height() - height;
        break;
    }
    verticalScrollBar()->setValue(value);
}

QModelIndex NuvoListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (rows == 0)
        return {};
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
    for (int row = std::max(0, rowAt(std::max(0, area.top() + value - m_headerHeight))); row < rows; ++row) {
        const int top = rowTop(row) - value;
        if (top > area.bottom())
            break;
        const int height = m_heights[std::size_t(row)];
        if (height == 0 || top + height < area.top())
            continue;
        const QModelIndex index = model()->index(row, 0, rootIndex());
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
    QAbstractItemView::resizeEvent(event);
    // Wrapped rows change height with the width; a change of height alone keeps every row's.
    if (viewport()->width() != m_measuredWidth) {
        measureAll();
        contentChanged();
    } else {
        updateGeometries();
    }
}

void NuvoListView::scrollContentsBy(int dx, int dy)
{
    if (dy == 0 && dx == 0)
        return;
    viewport()->scroll(dx, dy);
    layoutChrome();
    updateEditorGeometries();
    // dy < 0: the content moved up, so the user scrolled toward the end.
    if (dy < 0 && !m_adjusting && m_nearEndDistance > 0) {
        const QScrollBar *bar = verticalScrollBar();
        if (bar->maximum() - bar->value() < m_nearEndDistance)
            Q_EMIT nearEnd();
    }
}

void NuvoListView::wheelEvent(QWheelEvent *event)
{
    // A list that fits its content leaves the wheel to the screen's scroll view around it.
    if (m_fitsContent) {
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
    const int oldTop = rowTop(std::min(start, int(m_heights.size())));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(0, 0, viewport()->width(), 0);
    std::vector<int> added;
    added.reserve(std::size_t(end - start + 1));
    int addedHeight = 0;
    for (int row = start; row <= end; ++row) {
        added.push_back(measure(row, option));
        addedHeight += added.back();
    }
    m_heights.insert(m_heights.begin() + start, added.begin(), added.end());
    rebuildOffsets(start);
    if (m_hovered >= start)
        m_hovered += end - start + 1;
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    // Rows that arrive above what the user is reading push it down by exactly their height.
    if (value > 0 && oldTop <= value && addedHeight > 0) {
        m_adjusting = true;
        verticalScrollBar()->setValue(value + addedHeight);
        m_adjusting = false;
    }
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
    const int removedHeight = m_offsets[std::size_t(end) + 1] - m_offsets[std::size_t(start)];
    m_heights.erase(m_heights.begin() + start, m_heights.begin() + end + 1);
    rebuildOffsets(start);
    if (m_hovered > end)
        m_hovered -= end - start + 1;
    else if (m_hovered >= start)
        m_hovered = -1;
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
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = QRect(0, 0, viewport()->width(), 0);
        bool moved = false;
        for (int row = first; row <= last; ++row) {
            const int height = measure(row, option);
            if (height != m_heights[std::size_t(row)]) {
                m_heights[std::size_t(row)] = height;
                moved = true;
            }
        }
        if (moved) {
            rebuildOffsets(first);
            contentChanged();
        }
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void NuvoListView::reset()
{
    QAbstractItemView::reset();
    m_hovered = -1;
    measureAll();
    contentChanged();
}

void NuvoListView::doItemsLayout()
{
    measureAll();
    QAbstractItemView::doItemsLayout();
    layoutChrome();
}
