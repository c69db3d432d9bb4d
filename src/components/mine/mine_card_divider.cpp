/*
 * Draws the thin indented line between card rows, fixed in height and transparent to the mouse.
 */
#include "components/mine/mine_card_divider.h"

#include "components/mine/mine_style.h"

#include <QPainter>

MineCardDivider::MineCardDivider(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(MineStyle::standard().settings.dividerThickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize MineCardDivider::sizeHint() const
{
    return QSize(0, MineStyle::standard().settings.dividerThickness);
}

void MineCardDivider::paintEvent(QPaintEvent *)
{
    const MineStyle &style = MineStyle::standard();
    QPainter painter(this);
    // The clamp keeps the width from going negative: with an indent of 18, a widget 10 wide gets
    // an empty rectangle.
    painter.fillRect(QRect(style.settings.dividerIndent, 0, std::max(0, width() - style.settings.dividerIndent), height()), style.hairline);
}
