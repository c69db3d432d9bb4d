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

void HomePostListView::updateGeometries()
{
    QListView::updateGeometries();
    const int height = model() && model()->rowCount() > 0 ? contentsSize().height() + 2 * frameWidth() : 0;
    if (height != this->height())
        setFixedHeight(height);
}

void HomePostListView::wheelEvent(QWheelEvent *event)
{
    // The column scrolls, not the list.
    event->ignore();
}
