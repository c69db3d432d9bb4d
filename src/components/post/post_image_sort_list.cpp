/*
 * Turns mouse and keyboard input into moves on the sort model. Button presses, shortcuts and drops
 * all end in moveRow, which asks the model to move and makes the moved row current. A drag runs
 * through press, move and release: press stores the row, moves update the gap, and release applies
 * it. m_dragRow and m_dropGap are -1 when unset, and paintEvent draws the drop line only when both
 * are set.
 */
#include "components/post/post_image_sort_list.h"

#include "components/common/nuvo_label.h"
#include "components/post/post_image_sort_delegate.h"
#include "components/post/post_image_sort_model.h"
#include "components/post/post_media_style.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

PostImageSortList::PostImageSortList(PostImageSortModel *model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("post-image-sort-list"));
    setModel(model);
    setItemDelegate(new PostImageSortDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The open-hand cursor over a handle needs move events while no button is held.
    setMouseTracking(true);
    // A current row from the start lets the keyboard shortcuts work before any click.
    if (model->rowCount() > 0)
        setCurrentIndex(model->index(0));
}

// The first row whose middle lies below y gives the gap. With 64 px rows and no scrolling, the
// middles are 31 and 95, so y = 20 gives 0, y = 50 gives 1 and y = 95 gives 2. An empty list gives
// 0.
int PostImageSortList::gapAt(int y) const
{
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QRect rect = visualRect(m_model->index(row));
        if (y < rect.center().y())
            return row;
    }
    return rows;
}

// Taking the row out shifts those below it up by one: row 1 into gap 3 ends at 2, while row 3 into
// gap 1 ends at 1. Row 1 into gap 1 or 2 stays at 1.
void PostImageSortList::dropInto(int row, int gap)
{
    // A drop on its own place (the gap above or below the row) changes nothing.
    const int to = gap > row ? gap - 1 : gap;
    moveRow(row, to);
}

void PostImageSortList::moveRow(int from, int to)
{
    m_model->move(from, to);
    // Up on the first row gives -1 and down on the last gives the row count; the current row then
    // stays as it is.
    if (to >= 0 && to < m_model->rowCount())
        setCurrentIndex(m_model->index(from == to ? from : to));
}

void PostImageSortList::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        QListView::mousePressEvent(event);
        return;
    }
    // The base handler is not called for a left press on a row, so the current row has to be set
    // here.
    setCurrentIndex(index);
    const PostImageSortDelegate::Regions regions = PostImageSortDelegate::regions(visualRect(index));
    const QPoint at = event->position().toPoint();
    if (regions.handle.contains(at)) {
        m_dragRow = index.row();
        // No gap until the mouse moves, so pressing and releasing a handle without moving reorders
        // nothing.
        m_dropGap = -1;
        viewport()->setCursor(Qt::ClosedHandCursor);
    } else if (regions.up.contains(at)) {
        moveRow(index.row(), index.row() - 1);
    } else if (regions.down.contains(at)) {
        moveRow(index.row(), index.row() + 1);
    }
    event->accept();
}

void PostImageSortList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (m_dragRow >= 0) {
        m_dropGap = gapAt(at.y());
        // Repaints the whole viewport, because the line must vanish from its old place as well as
        // appear at the new one.
        viewport()->update();
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(at);
    const bool overHandle = index.isValid() && PostImageSortDelegate::regions(visualRect(index)).handle.contains(at);
    viewport()->setCursor(overHandle ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void PostImageSortList::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragRow >= 0) {
        // The drag state is copied and reset before the move, so anything the move triggers
        // already sees no drag in progress.
        const int row = m_dragRow;
        const int gap = m_dropGap;
        m_dragRow = -1;
        m_dropGap = -1;
        viewport()->setCursor(Qt::ArrowCursor);
        if (gap >= 0)
            dropInto(row, gap);
        viewport()->update();
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void PostImageSortList::keyPressEvent(QKeyEvent *event)
{
    const bool moving = event->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
    // Without a current row this is -1, and the key goes to the base class.
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (moving && row >= 0 && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        moveRow(row, event->key() == Qt::Key_Up ? row - 1 : row + 1);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

bool PostImageSortList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            const PostImageSortDelegate::Regions regions = PostImageSortDelegate::regions(visualRect(index));
            QString tip;
            if (regions.up.contains(help->pos()))
                tip = PostImageSortModel::moveUpTip(index.row());
            else if (regions.down.contains(help->pos()))
                tip = PostImageSortModel::moveDownTip(index.row());
            if (!tip.isEmpty()) {
                QToolTip::showText(help->globalPos(), nuvoPlainToolTip(tip), viewport());
                return true;
            }
        }
        // Away from the two buttons an open tip is closed and the event consumed, so the view's
        // default item tip does not show.
        QToolTip::hideText();
        return true;
    }
    return QListView::viewportEvent(event);
}

// The rows are painted first so that the line lies on top. With four 64 px rows and no scrolling,
// gap 2 draws at y = 128, the top of row 2; gap 4 has no row below it and uses the last row's
// bottom, 255.
void PostImageSortList::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (m_dragRow < 0 || m_dropGap < 0)
        return;
    const int rows = m_model->rowCount();
    const QRect edge = m_dropGap < rows ? visualRect(m_model->index(m_dropGap))
                                        : visualRect(m_model->index(rows - 1)).translated(0, 0);
    const int y = m_dropGap < rows ? edge.top() : edge.bottom();
    QPainter painter(viewport());
    painter.setPen(QPen(PostMediaStyle::standard().sortDropIndicator, 2));
    painter.drawLine(0, y, viewport()->width(), y);
}
