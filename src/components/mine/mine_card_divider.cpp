#include "components/mine/mine_card_divider.h"

#include "components/mine/mine_settings_style.h"

#include <QPainter>

MineCardDivider::MineCardDivider(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(MineSettingsStyle::standard().dividerThickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize MineCardDivider::sizeHint() const
{
    return QSize(0, MineSettingsStyle::standard().dividerThickness);
}

void MineCardDivider::paintEvent(QPaintEvent *)
{
    const MineSettingsStyle &style = MineSettingsStyle::standard();
    QPainter painter(this);
    painter.fillRect(QRect(style.dividerIndent, 0, std::max(0, width() - style.dividerIndent), height()), style.hairline);
}
