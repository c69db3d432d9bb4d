/*
 * Draws one sort choice as an elided label with a radio ring at the right, in the colours and
 * sizes of HallFilterStyle. The chosen state is a flag of its own, apart from the button's checked
 * state, and a click does not change it: the owner has to react to clicked() and call setChosen()
 * on the rows concerned.
 */
#include "components/hall/hall_sort_option_row.h"

#include "components/hall/hall_filter_style.h"

#include <QFontMetrics>
#include <QPainter>

HallSortOptionRow::HallSortOptionRow(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HallSortOptionRow::setChosen(bool chosen)
{
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    update();
}

void HallSortOptionRow::setSeparated(bool separated)
{
    m_separated = separated;
    update();
}

QSize HallSortOptionRow::sizeHint() const
{
    const HallFilterStyle &s = HallFilterStyle::standard();
    const QFontMetrics metrics(s.sortLabel.font);
    // Three paddings: left of the label, between label and ring, and right of the ring.
    // paintEvent() takes the same three off the label's width.
    return { metrics.horizontalAdvance(text()) + 3 * s.sortRowPadding + s.radioSize,
        std::max(s.sortRowMinHeight, metrics.height() + s.sortRowPadding) };
}

void HallSortOptionRow::paintEvent(QPaintEvent *)
{
    const HallFilterStyle &s = HallFilterStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_separated) {
        painter.setPen(QPen(s.hairline, 1));
        painter.drawLine(QPointF(s.sortRowPadding, height() - 0.5), QPointF(width(), height() - 0.5));
    }
    const QRect labelBox(s.sortRowPadding, 0, width() - 3 * s.sortRowPadding - s.radioSize, height());
    painter.setFont(s.sortLabel.font);
    painter.setPen(m_chosen ? s.sortLabelChosen : s.sortLabel.color);
    painter.drawText(labelBox, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(s.sortLabel.font).elidedText(text(), Qt::ElideRight, labelBox.width()));

    const QRectF radio(width() - s.sortRowPadding - s.radioSize + 0.5, (height() - s.radioSize) / 2.0 + 0.5,
        s.radioSize - 1, s.radioSize - 1);
    // Keyboard focus colours the ring as in a chosen row, but the inner dot depends on m_chosen
    // alone, so the two states can be told apart.
    painter.setPen(QPen(m_chosen || hasFocus() ? s.sortLabelChosen : s.radioOff, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(radio);
    if (m_chosen) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.sortLabelChosen);
        painter.drawEllipse(radio.center(), s.radioDot / 2.0, s.radioDot / 2.0);
    }
}
