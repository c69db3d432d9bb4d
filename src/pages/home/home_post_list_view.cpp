/*
 * Keeps a list view's fixed height equal to the summed height of its rows, so that the surrounding
 * column can do the scrolling. Model signals, geometry updates and resizes lead to fitToRows(),
 * which asks rowsHeight() for the delegate's measurements and changes the height if it differs.
 */
#include "pages/home/home_post_list_view.h"

#include <QWheelEvent>

HomePostListView::HomePostListView(QWidget *parent)
    : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void HomePostListView::setModel(QAbstractItemModel *model)
{
    QListView::setModel(model);
    if (!model)
        return;
    // Queued so that measuring waits until the model and the view have finished handling the
    // change. If several signals arrive together, the later calls find the height already right.
    connect(model, &QAbstractItemModel::modelReset, this, &HomePostListView::fitToRows, Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::layoutChanged, this, &HomePostListView::fitToRows, Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::rowsInserted, this, &HomePostListView::fitToRows, Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &HomePostListView::fitToRows, Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::dataChanged, this, &HomePostListView::fitToRows, Qt::QueuedConnection);
    fitToRows();
}

int HomePostListView::rowsHeight() const
{
    if (!model() || !itemDelegate())
        return 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int width = viewport()->width() > 0 ? viewport()->width() : this->width();
    // The rows are measured at the width left between the spacing: 360 px with a spacing of 8
    // gives 344. The lower bound of 1 keeps the width positive before the first layout.
    option.rect = QRect(0, 0, std::max(1, width - 2 * spacing()), 0);
    int height = 0;
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        // Spacing counts above and below each row, so two rows of 100 px with a spacing of 8 add
        // up to 232.
        height += itemDelegate()->sizeHint(option, index).height() + 2 * spacing();
    }
    return height;
}

void HomePostListView::fitToRows()
{
    const int height = rowsHeight() + 2 * frameWidth();
    // setFixedHeight can trigger a resize, which comes back here through resizeEvent. Skipping an
    // unchanged height ends that loop.
    if (height != minimumHeight() || height != maximumHeight())
        setFixedHeight(height);
}

void HomePostListView::updateGeometries()
{
    QListView::updateGeometries();
    fitToRows();
}

void HomePostListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Card heights depend on the width.
    fitToRows();
}

void HomePostListView::wheelEvent(QWheelEvent *event)
{
    // The column scrolls, not the list.
    event->ignore();
}
