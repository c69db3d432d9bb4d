/*
 * Turns one row of creators into painted cards and tells where a click in that row fell. cellRect
 * splits the row into columns, and tileLayout places the regions of one tile relative to the
 * tile's own top-left corner. sizeHint, paint and hitTest all go through these two, which keeps
 * row height, drawing and clicks in agreement; a region moved only in paintTile would be drawn in
 * one place and clicked in another. Creators are read from the model by row number on each call,
 * so the delegate holds no tile state of its own.
 */
#include "components/discover/treasure_creator_grid_delegate.h"

#include "api/creator/creator_summary.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/discover/treasure_creator_grid_model.h"
#include "components/discover/treasure_creators_style.h"
#include "components/messages/message_timeline_images.h"
#include "viewmodels/discover/treasure_creators_view_model.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Space to reserve for the introduction: 0 when it is blank, one line when its single-line width
// fits, otherwise two. A line spacing of 16.2 would give ceil(16.2) = 17 for one line and
// ceil(32.4) = 33 for two.
int treasureIntroHeight(const QString &intro, int width)
{
    if (intro.trimmed().isEmpty() || width <= 0)
        return 0;
    const TreasureCreatorsStyle &s = TreasureCreatorsStyle::standard();
    const QFontMetrics metrics(s.tileIntro.font);
    const int lines = metrics.horizontalAdvance(intro) > width ? 2 : 1;
    return int(std::ceil(lines * s.tileIntro.lineSpacing()));
}

// Up to two lines of the text, the second cut with an ellipsis.
void treasurePaintTwoLines(QPainter &painter, const QString &text, const QRect &box, const NuvoTextStyle &style)
{
    const QFontMetrics metrics(style.font);
    QTextLayout layout(text, style.font);
    layout.setTextOption(NuvoWrappedText::option());
    layout.beginLayout();
    QStringList lines;
    int start = 0;
    for (int i = 0; i < 2; ++i) {
        // An invalid line means the text is used up, so a short text leaves a single entry in
        // lines.
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        start = line.textStart();
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    // When text remains after the second line, everything from that line's start is elided.
    // Eliding the wrapped line alone would add no ellipsis, because it already fits the width.
    if (lines.size() == 2 && start + lines.last().size() < text.size())
        lines.last() = metrics.elidedText(text.mid(start), Qt::ElideRight, box.width());
    painter.setFont(style.font);
    painter.setPen(style.color);
    const int step = int(std::ceil(style.lineSpacing()));
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(box.left(), box.top() + i * step, box.width(), step), Qt::AlignLeft | Qt::AlignVCenter,
            lines[i].trimmed());
}

} // namespace

TreasureCreatorGridDelegate::TreasureCreatorGridDelegate(
    TreasureCreatorGridModel *model, MessageTimelineImages *images, NameOf nameOf, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_images(images)
    , m_nameOf(std::move(nameOf))
{
}

QString TreasureCreatorGridDelegate::statsText(const CreatorSummary &creator)
{
    return QStringLiteral("粉丝 ") + TreasureCreatorsViewModel::followerCountText(creator.followerCount)
        + QStringLiteral("  ·  作品 ") + QString::number(creator.postCount);
}

// Works from top to bottom with y as the running edge, in tile coordinates. For a width of 236
// with a cover: the cover is 236 / 1.18 = 200 high, the avatar box is 36 + 2 * 2 = 40 wide at (12,
// 212), and the text beside it starts at 12 + 40 + 8 = 60 and is 236 - 12 - 60 = 164 wide.
TreasureCreatorGridDelegate::TileLayout TreasureCreatorGridDelegate::tileLayout(const CreatorSummary &creator, int width)
{
    const TreasureCreatorsStyle &s = TreasureCreatorsStyle::standard();
    TileLayout layout;
    int y = 0;
    if (!creator.coverUrl.trimmed().isEmpty()) {
        layout.cover = QRect(0, 0, width, int(std::round(width / s.coverAspect)));
        y = layout.cover.height();
    }
    const int pad = s.tilePadding;
    const int inner = std::max(0, width - 2 * pad);
    y += pad;
    const int avatarBox = s.tileAvatar + 2 * s.tileRing;
    layout.avatar = QRect(pad, y, avatarBox, avatarBox);
    const int textLeft = pad + avatarBox + 8;
    const int textWidth = std::max(0, width - pad - textLeft);
    const int nameHeight = QFontMetrics(s.tileName.font).height();
    const bool hasPill = !creator.mainInterests.isEmpty();
    const int columnHeight = nameHeight + (hasPill ? 4 + s.pillHeight : 0);
    // Name and pill are centred against the avatar as one block; a block taller than the avatar
    // starts level with it, and y then advances by the taller of the two.
    const int columnTop = y + std::max(0, (avatarBox - columnHeight) / 2);
    layout.name = QRect(textLeft, columnTop, textWidth, nameHeight);
    if (hasPill) {
        // A long interest name is capped at the text column here and elided when painted.
        const int pillWidth = std::min(textWidth,
            QFontMetrics(s.pill.font).horizontalAdvance(creator.mainInterests.front().name) + 2 * s.pillPadding);
        layout.pill = QRect(textLeft, columnTop + nameHeight + 4, pillWidth, s.pillHeight);
    }
    y += std::max(avatarBox, columnHeight);
    const int introHeight = treasureIntroHeight(creator.intro, inner);
    if (introHeight > 0) {
        y += s.tileLineGap;
        layout.intro = QRect(pad, y, inner, introHeight);
        y += introHeight;
    }
    // Stats and button hang from the running edge, so a missing cover or introduction leaves no
    // hole and the tile is simply shorter.
    y += s.tileLineGap;
    const int statsHeight = QFontMetrics(s.stats.font).height();
    layout.stats = QRect(pad, y, inner, statsHeight);
    y += statsHeight + s.tileLineGap;
    layout.follow = QRect(pad, y, inner, s.followHeight);
    y += s.followHeight + pad;
    layout.height = y;
    return layout;
}

// With two columns a 400 wide row has 400 - 32 = 368 for content, so cells are (368 - 12) / 2 =
// 178 wide and start at 16 and 206. A 1000 wide row is capped at 720 and centred with 140 on each
// side. The model keeps columns at 1 or more, so the division never meets zero.
QRect TreasureCreatorGridDelegate::cellRect(const QRect &rowRect, int column) const
{
    const TreasureCreatorsStyle &s = TreasureCreatorsStyle::standard();
    const int columns = m_model->columns();
    const int inner = std::min(rowRect.width() - 2 * s.pageMargin, s.maxContentWidth);
    const int left = rowRect.left() + std::max(s.pageMargin, (rowRect.width() - inner) / 2);
    const int cellWidth = std::max(0, (inner - (columns - 1) * s.columnGap) / columns);
    return QRect(left + column * (cellWidth + s.columnGap), rowRect.top(), cellWidth,
        std::max(0, rowRect.height() - s.rowGap));
}

QSize TreasureCreatorGridDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Only the cell's width matters here, so the row rectangle can have height 0; the width must
    // match the one paint gets, or introductions would be measured for the wrong line count.
    const int cellWidth = cellRect(QRect(0, 0, option.rect.width(), 0), 0).width();
    int height = 0;
    // The tallest tile sets the row height; shorter neighbours keep their own height and leave
    // blank space below.
    for (const CreatorSummary &creator : m_model->rowCreators(index.row()))
        height = std::max(height, tileLayout(creator, cellWidth).height);
    return { option.rect.width(), height + TreasureCreatorsStyle::standard().rowGap };
}

TreasureCreatorGridDelegate::Hit TreasureCreatorGridDelegate::hitTest(
    const QRect &rowRect, int row, const QPoint &point) const
{
    const QList<CreatorSummary> creators = m_model->rowCreators(row);
    for (int column = 0; column < creators.size(); ++column) {
        const QRect cell = cellRect(rowRect, column);
        if (!cell.contains(point))
            continue;
        const TileLayout layout = tileLayout(creators[column], cell.width());
        const QPoint local = point - cell.topLeft();
        // The cell is as tall as the row's tallest tile, so a point under a shorter card is inside
        // the cell but hits nothing.
        if (local.y() >= layout.height)
            return {};
        return { creators[column].id, layout.follow.contains(local) };
    }
    return {};
}

void TreasureCreatorGridDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QList<CreatorSummary> creators = m_model->rowCreators(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // hitTest needs this same rectangle as its rowRect to find the tiles where they were painted.
    for (int column = 0; column < creators.size(); ++column)
        paintTile(*painter, creators[column], cellRect(option.rect, column));
    painter->restore();
}

void TreasureCreatorGridDelegate::paintTile(QPainter &painter, const CreatorSummary &creator, const QRect &cell) const
{
    const TreasureCreatorsStyle &s = TreasureCreatorsStyle::standard();
    const TileLayout layout = tileLayout(creator, cell.width());
    const QRect card(cell.topLeft(), QSize(cell.width(), layout.height));
    QPainterPath shape;
    // The half-pixel inset puts the 1 pixel border on pixel centres, so antialiasing does not
    // smear it over two.
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), s.tileRadius, s.tileRadius);
    painter.fillPath(shape, s.tileBackground);

    if (!layout.cover.isEmpty()) {
        const QRect cover = layout.cover.translated(cell.topLeft());
        painter.save();
        // Clipping to the card's shape rounds the cover's upper corners; the restore below lifts
        // the clip before the border and texts are drawn.
        painter.setClipPath(shape);
        // Asked for at twice the logical size to stay sharp on dense screens; a null image gives
        // the flat fallback fill.
        const QImage image = m_images ? m_images->remote(creator.coverUrl.trimmed(), cover.size() * 2) : QImage();
        if (image.isNull()) {
            painter.fillRect(cover, s.avatarFallback);
        } else {
            // Centre crop: the scaled size tells which part of the image fills the cover. An 800 x
            // 400 image on a 236 x 200 cover scales to 400 x 200, so the source is 800 * 236 / 400
            // = 472 wide, 400 high and starts at x = (800 - 472) / 2 = 164.
            const QSize scaled = image.size().scaled(cover.size(), Qt::KeepAspectRatioByExpanding);
            const QRect source((image.width() - image.width() * cover.width() / scaled.width()) / 2,
                (image.height() - image.height() * cover.height() / scaled.height()) / 2,
                image.width() * cover.width() / scaled.width(), image.height() * cover.height() / scaled.height());
            painter.drawImage(cover, image, source);
        }
        painter.restore();
    }
    // Drawn after the cover, which would otherwise hide the border along the top.
    painter.setPen(QPen(s.tileBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    paintRoundImage(painter, creator.avatarUrl, layout.avatar.translated(cell.topLeft()), s.tileRing);

    const QRect name = layout.name.translated(cell.topLeft());
    painter.setFont(s.tileName.font);
    painter.setPen(s.tileName.color);
    // Calling an empty std::function throws, hence the fallback to the creator's own display name.
    const QString shownName = m_nameOf ? m_nameOf(creator) : creator.displayName;
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(s.tileName.font).elidedText(shownName, Qt::ElideRight, name.width()));
    // tileLayout sets a pill only when there is an interest, so this check also guards the front()
    // call below.
    if (!layout.pill.isEmpty()) {
        const QRect pill = layout.pill.translated(cell.topLeft());
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.pillBackground);
        painter.drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
        painter.setFont(s.pill.font);
        painter.setPen(s.pill.color);
        painter.drawText(pill.adjusted(s.pillPadding, 0, -s.pillPadding, 0), Qt::AlignCenter,
            QFontMetrics(s.pill.font)
                .elidedText(creator.mainInterests.front().name, Qt::ElideRight, pill.width() - 2 * s.pillPadding));
    }
    if (!layout.intro.isEmpty())
        treasurePaintTwoLines(painter, creator.intro.trimmed(), layout.intro.translated(cell.topLeft()), s.tileIntro);
    painter.setFont(s.stats.font);
    painter.setPen(s.stats.color);
    painter.drawText(layout.stats.translated(cell.topLeft()), Qt::AlignLeft | Qt::AlignVCenter, statsText(creator));

    const QRect follow = layout.follow.translated(cell.topLeft());
    painter.setPen(Qt::NoPen);
    painter.setBrush(creator.isFollowing ? s.followed : s.follow);
    painter.drawRoundedRect(follow, s.followRadius, s.followRadius);
    painter.setFont(s.followLabel.font);
    painter.setPen(creator.isFollowing ? s.followedText : s.followText);
    painter.drawText(follow, Qt::AlignCenter, creator.isFollowing ? QStringLiteral("已关注") : QStringLiteral("关注"));
}

// Paints a full disc in the card colour first and the picture on a circle smaller by ring on each
// side, so the disc's rim shows as the ring. It leaves pen and brush changed; callers set their
// own before drawing on.
void TreasureCreatorGridDelegate::paintRoundImage(QPainter &painter, const QString &url, const QRect &box, int ring) const
{
    const TreasureCreatorsStyle &s = TreasureCreatorsStyle::standard();
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.tileBackground);
    painter.drawEllipse(box);
    const QRect inner = box.adjusted(ring, ring, -ring, -ring);
    const QImage image = m_images ? m_images->remote(url.trimmed(), inner.size() * 2) : QImage();
    if (image.isNull()) {
        painter.setBrush(s.avatarFallback);
        painter.drawEllipse(inner);
        NuvoIcons::paint(painter, NuvoIconShape::Person, QRectF(inner).adjusted(8, 8, -8, -8), s.followedText);
        return;
    }
    painter.save();
    QPainterPath circle;
    circle.addEllipse(QRectF(inner));
    painter.setClipPath(circle);
    // The largest centred square keeps the face undistorted: a 300 x 200 image is cut from x = 50
    // with side 200.
    const int side = std::min(image.width(), image.height());
    painter.drawImage(inner, image, QRect((image.width() - side) / 2, (image.height() - side) / 2, side, side));
    painter.restore();
}
