/*
 * Paints a rounded button in two looks and swaps its label for a spinner child while busy. The
 * look and busy flag are plain state: their setters store it and ask for a repaint, and paintEvent
 * reads it.
 */
#include "components/creator/creator_pill_button.h"

#include "components/common/nuvo_spinner.h"
#include "components/creator/creator_detail_style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

CreatorPillButton::CreatorPillButton(const QString &text, Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_spinner = new NuvoSpinner(s.pillSpinner, 2, s.onCover, this);
    m_spinner->hide();
}

void CreatorPillButton::setLook(Look look)
{
    m_look = look;
    update();
}

void CreatorPillButton::setBusy(bool busy)
{
    m_busy = busy;
    // Ending the busy state enables the button, whatever its enabled state was before.
    setEnabled(!busy);
    m_spinner->setVisible(busy);
    update();
}

QSize CreatorPillButton::sizeHint() const
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    // Measured from the label even while busy. A 30 px label gives 30 + 2 * 16 = 62 and is raised
    // to 76; a 60 px label gives 92.
    const int width = QFontMetrics(s.pill.font).horizontalAdvance(text()) + 2 * s.pillPadding;
    return QSize(std::max(width, s.pillMinWidth), s.pillHeight);
}

void CreatorPillButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // Child widgets do not follow the parent's size by themselves, so the spinner is centred again
    // here.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void CreatorPillButton::paintEvent(QPaintEvent *)
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset lets the 1 px outline cover whole pixels and stay inside the widget. At
    // a height of 34 the box is 33 high and the end radius 16.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    if (m_look == Look::filled) {
        painter.fillPath(path, s.accent);
    } else {
        painter.fillPath(path, s.card);
        painter.setPen(QPen(s.accent, 1));
        painter.drawPath(path);
    }
    // The spinner child covers the middle, so the label is left out.
    if (m_busy)
        return;
    painter.setFont(s.pill.font);
    painter.setPen(m_look == Look::filled ? s.pill.color : s.accent);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
