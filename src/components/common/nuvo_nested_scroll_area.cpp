#include "components/common/nuvo_nested_scroll_area.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

NuvoNestedScrollArea::NuvoNestedScrollArea(QWidget *header, QWidget *body, QWidget *parent)
    : QScrollArea(parent)
    , m_header(header)
    , m_body(body)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body's lists show their own bars; a second one for the header's few pixels would only confuse.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("nuvo-nested-scroll-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(body);
    setWidget(content);
    fitBody();
}

void NuvoNestedScrollArea::followInner(QAbstractScrollArea *inner)
{
    if (inner)
        inner->viewport()->installEventFilter(this);
}

int NuvoNestedScrollArea::headerOffset() const
{
    return verticalScrollBar()->value();
}

bool NuvoNestedScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return QScrollArea::eventFilter(watched, event);
    auto *wheel = static_cast<QWheelEvent *>(event);
    const int delta = wheel->angleDelta().y();
    QScrollBar *outer = verticalScrollBar();
    auto *inner = qobject_cast<QAbstractScrollArea *>(static_cast<QWidget *>(watched)->parentWidget());
    const bool innerAtTop = !inner || inner->verticalScrollBar()->value() == inner->verticalScrollBar()->minimum();
    // Down while the header still shows, or up once the list is back at its top: the header moves.
    const bool headerMoves = (delta < 0 && outer->value() < outer->maximum())
        || (delta > 0 && innerAtTop && outer->value() > outer->minimum());
    if (!headerMoves)
        return QScrollArea::eventFilter(watched, event);
    // One notch (120) moves three lines of the header's scroll, as a list's wheel step does.
    const int step = qMax(1, outer->singleStep()) * 3 * delta / 120;
    outer->setValue(outer->value() - (step == 0 ? (delta < 0 ? -1 : 1) : step));
    wheel->accept();
    return true;
}

void NuvoNestedScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fitBody();
}

void NuvoNestedScrollArea::fitBody()
{
    // The body is exactly as tall as what shows, so with the header gone it fills the view.
    if (m_body)
        m_body->setFixedHeight(qMax(0, viewport()->height()));
}
