/*
 * Paints the loading placeholder directly, without child widgets, from the sizes in the shared
 * style.
 */
#include "components/mine/mine_collection_loading_state.h"

#include "components/mine/mine_collection_style.h"

#include <QPainter>

MineCollectionLoadingState::MineCollectionLoadingState(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("collection-loading-state"));
}

void MineCollectionLoadingState::paintEvent(QPaintEvent *)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.divider);
    qreal top = s.skeletonMargin;
    for (int block = 0; block < s.skeletonBlocks; ++block) {
        // Even blocks are tall, so 0 and 2 are tall while 1 and 3 are short. Each takes the
        // current widget width less both margins, so the skeleton follows a resize.
        const int height = block % 2 == 0 ? s.skeletonTall : s.skeletonShort;
        painter.drawRoundedRect(QRectF(s.skeletonMargin, top, width() - 2 * s.skeletonMargin, height),
            s.skeletonRadius, s.skeletonRadius);
        top += height + s.skeletonGap;
    }
}
