#include "components/mine/mine_skeleton_bar.h"

#include "components/mine/mine_home_style.h"

#include <QPainter>

MineSkeletonBar::MineSkeletonBar(int width, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(width, MineHomeStyle::standard().skeletonHeight);
}

void MineSkeletonBar::paintEvent(QPaintEvent *)
{
    const MineHomeStyle &s = MineHomeStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.hairline);
    painter.drawRoundedRect(rect(), s.skeletonRadius, s.skeletonRadius);
}
