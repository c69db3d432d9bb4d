/*
 * Wraps a column in a frame that centres it, and a frame in a see-through scroll area; each
 * wrapper becomes the owner of what it holds.
 */
#include "components/common/nuvo_centred_column.h"

#include <QHBoxLayout>
#include <QScrollArea>

QWidget *nuvoCentredColumn(QWidget *column, int maxWidth)
{
    auto *frame = new QWidget;
    auto *centred = new QHBoxLayout(frame);
    centred->setContentsMargins(0, 0, 0, 0);
    column->setMaximumWidth(maxWidth);
    centred->addWidget(column);
    return frame;
}

QScrollArea *nuvoTransparentScroll(QWidget *frame)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(frame);
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns the widget's background filling on.
    frame->setAutoFillBackground(false);
    return scroll;
}
