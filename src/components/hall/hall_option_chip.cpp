/*
 * Paints one selectable cell of the option grids and reports the size its label needs. The
 * selected flag is set from outside through setSelected(); a click does not change it here.
 */
#include "components/hall/hall_option_chip.h"

#include "components/hall/hall_filter_style.h"

#include <QFontMetrics>
#include <QPainter>

HallOptionChip::HallOptionChip(const QString &text, Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(HallFilterStyle::standard().chipLabel.font);
    setAccessibleName(text);
}

void HallOptionChip::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize HallOptionChip::sizeHint() const
{
    const HallFilterStyle &s = HallFilterStyle::standard();
    // The padding counts for both sides together: a label of 50 px gives 66 and is raised to the
    // minimum of 72, one of 80 px gives 96.
    const int width = std::max(s.chipMinWidth, QFontMetrics(font()).horizontalAdvance(text()) + s.chipPadding);
    return { width, s.chipMinHeight };
}

void HallOptionChip::paintEvent(QPaintEvent *)
{
    const HallFilterStyle &s = HallFilterStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = s.chipBackground;
    QColor border = s.chipBorder;
    QColor ink = s.chipText;
    if (m_selected && m_look == Look::Category) {
        fill = s.chipSelectedBackground;
        border = s.chipSelectedBackground;
        ink = s.chipSelectedText;
    } else if (m_selected) {
        fill = s.presetChosenBackground;
        border = s.presetChosenBorder;
        ink = s.presetChosenText;
    }
    // Half a pixel of inset puts the 1 px border on whole pixels and keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Keyboard focus overrides the border colour in both looks, selected or not.
    painter.setPen(QPen(hasFocus() ? s.presetChosenBorder : border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, s.chipRadius, s.chipRadius);
    painter.setPen(ink);
    painter.setFont(font());
    // Leaves 4 px free on each side before the label is shortened.
    painter.drawText(rect(), Qt::AlignCenter, QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width() - 8));
}
