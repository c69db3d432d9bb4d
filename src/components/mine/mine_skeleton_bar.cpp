/*
 * Paints a fixed-size rounded bar whose width comes from the caller and whose height, radius and
 * colour come from MineStyle.
 */
#include "components/mine/mine_skeleton_bar.h"

#include "components/mine/mine_style.h"

#include <QPainter>

MineSkeletonBar::MineSkeletonBar(int width, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(width, MineStyle::standard().home.skeletonHeight);
}

void MineSkeletonBar::paintEvent(QPaintEvent *)
{
    const MineStyle &s = MineStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.hairline);
    // The radius of 6 is half the height of 12, so the ends are half circles.
    painter.drawRoundedRect(rect(), s.home.skeletonRadius, s.home.skeletonRadius);
}
