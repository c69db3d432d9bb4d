/*
 * Builds a community card once, from the summary given to the constructor, and afterwards just
 * paints its frame and reports taps. A horizontal layout holds the cover, a text column that takes
 * the spare width, and an end column with the badge pill over the chevron. The tile keeps no copy
 * of the summary, so a changed community needs a new tile.
 */
#include "components/mine/mine_community_tile.h"

#include "api/community/community_summary.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/mine/mine_collection_style.h"
#include "components/mine/mine_pill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kCommunityCover = 64;
constexpr int kCommunityRadius = 12;
constexpr int kCommunityChevron = 14;

} // namespace

MineCommunityTile::MineCommunityTile(
    const CommunitySummary &community, const QString &badge, const QString &creatorName, QWidget *parent)
    : QWidget(parent)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    setObjectName(QStringLiteral("mine-community-tile"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.groupTextGap, s.groupTextGap, s.groupTextGap, s.groupTextGap);
    row->setSpacing(s.groupTextGap);
    NuvoNetworkImageOptions imageOptions;
    imageOptions.fit = NuvoBoxFit::Cover;
    // The cache size is twice the shown size on both axes: a 64 pixel cover asks for 128 by 128.
    imageOptions.cacheWidth = kCommunityCover * 2;
    imageOptions.cacheHeight = kCommunityCover * 2;
    auto *cover = new NuvoNetworkImage(imageOptions, this);
    cover->setFixedSize(kCommunityCover, kCommunityCover);
    cover->setUrl(community.coverUrl);
    row->addWidget(cover, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(s.groupLineGap);
    auto *title = new NuvoLabel(this);
    title->setObjectName(QStringLiteral("mine-community-title"));
    // The name is free text. Without the plain format QLabel would guess, and a name that looks
    // like HTML would be rendered as markup. The subtitle needs the same, since it ends with the
    // creator's name.
    title->setTextFormat(Qt::PlainText);
    title->setFont(s.groupName.font);
    title->setText(community.name);
    texts->addWidget(title);
    auto *sub = new NuvoLabel(subtitle(community, creatorName), this);
    sub->setObjectName(QStringLiteral("mine-community-subtitle"));
    sub->setTextFormat(Qt::PlainText);
    sub->setFont(s.groupMeta.font);
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(s.secondaryText.name()));
    texts->addWidget(sub);
    // The stretch takes the spare height, so the name and subtitle stay at the top, level with the
    // cover.
    texts->addStretch(1);
    row->addLayout(texts, 1);
    auto *end = new QVBoxLayout;
    end->addWidget(new MinePill(badge, this), 0, Qt::AlignRight);
    auto *chevron = new NuvoLabel(this);
    chevron->setPixmap(NuvoIcons::icon(NuvoIconShape::ChevronRight, s.secondaryText, kCommunityChevron)
                           .pixmap(kCommunityChevron, kCommunityChevron));
    end->addWidget(chevron, 0, Qt::AlignRight);
    end->addStretch(1);
    row->addLayout(end);
}

QString MineCommunityTile::subtitle(const CommunitySummary &community, const QString &creatorName)
{
    // The line break inside the literal puts the creator's name on a second line, so one label
    // shows both.
    return QString::number(community.memberCount) + QStringLiteral(" 成员  ·  ") + QString::number(community.postCount)
        + QStringLiteral(" 条动态\n") + creatorName;
}

void MineCommunityTile::paintEvent(QPaintEvent *)
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(s.divider, 1));
    painter.setBrush(s.rowBackground);
    // The half pixel inset centres the 1 pixel pen on the outermost pixels. On the bare rect, half
    // of the stroke would fall outside the widget and be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCommunityRadius, kCommunityRadius);
}

void MineCommunityTile::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must be inside the tile, so dragging off it before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QWidget::mouseReleaseEvent(event);
}
