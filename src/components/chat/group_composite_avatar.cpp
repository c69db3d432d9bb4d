/*
 * Chooses which picture stands for a group and paints it into a rectangle. paint() lets picture()
 * make the choice, then asks the image source again for the chosen image, so a group or fallback
 * image that shows is requested twice in one paint. The member grid gets its geometry from
 * tileRects() and draws a picture or a letter in each tile. Nothing is remembered between calls:
 * an image that has become ready shows at the next paint.
 */
#include "components/chat/group_composite_avatar.h"

#include "components/common/nuvo_icons.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/text.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

void drawCoverImage(QPainter &painter, const QRectF &rect, const QImage &image)
{
    // Cover fit: the picture fills the square, cut at its longer side.
    const QSizeF scaled = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(rect.center().x() - scaled.width() / 2, rect.center().y() - scaled.height() / 2,
        scaled.width(), scaled.height());
    painter.save();
    // Intersecting keeps the rounded clip that paint() sets for a tile; replacing it would bring
    // back square corners.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawImage(target, image);
    painter.restore();
}

void paintGroupIcon(QPainter &painter, const QRectF &rect, const GroupCompositeAvatarStyle &style)
{
    painter.fillRect(rect, style.iconBackground);
    // In a 40 by 40 square the icon's edge is 22, which leaves 9 on each side.
    const qreal edge = std::min(rect.width(), rect.height()) * style.iconScale;
    NuvoIcons::paint(painter, NuvoIconShape::People,
        QRectF(rect.center().x() - edge / 2, rect.center().y() - edge / 2, edge, edge), style.icon);
}

} // namespace

const GroupCompositeAvatarStyle &GroupCompositeAvatarStyle::standard()
{
    static const GroupCompositeAvatarStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        GroupCompositeAvatarStyle s;
        s.gridBackground = c.outline;
        s.tileBackground = c.accentPale;
        s.tileText = c.accent;
        s.iconBackground = c.accentPale;
        s.icon = c.accent;
        s.tileFont = theme.text(NuvoTextRole::LabelSmall).font;
        s.tileFont.setWeight(QFont::Bold);
        return s;
    }();
    return style;
}

// Members come before the fallback image even when none of their pictures is ready, because a tile
// can show a letter instead. Without an image source both image choices are skipped, leaving the
// grid or the icon.
GroupCompositeAvatar::Picture GroupCompositeAvatar::picture(const Content &content, const ImageSource &images)
{
    const QString image = Text::trim(content.imageUrl);
    if (!image.isEmpty() && images && !images(image, groupImageDecodeSize()).isNull())
        return Picture::GroupImage;
    if (!content.members.isEmpty())
        return Picture::MemberGrid;
    const QString fallback = Text::trim(content.fallbackImageUrl);
    if (!fallback.isEmpty() && images && !images(fallback, groupImageDecodeSize()).isNull())
        return Picture::FallbackImage;
    return Picture::GroupIcon;
}

qreal GroupCompositeAvatar::gapFor(qreal size)
{
    // An edge of 100 gives 3.5; an edge of 20 would give 0.7, so the minimum of 1 applies.
    return std::max<qreal>(1, 0.035 * size);
}

qreal GroupCompositeAvatar::insetFor(qreal size)
{
    return std::max<qreal>(2, 0.055 * size);
}

QList<QRectF> GroupCompositeAvatar::tileRects(int count, QSizeF box, qreal gap, qreal inset)
{
    QList<QRectF> rects;
    const int n = std::clamp(count, 0, kMaxMembers);
    if (n == 0)
        return rects;
    const int columns = n == 1 ? 1 : (n <= 4 ? 2 : 3);
    // Division rounded up: 5 members in 3 columns give (5 + 2) / 3 = 2 rows, and 7 give 3.
    const int rows = (n + columns - 1) / columns;
    const qreal w = box.width();
    const qreal h = box.height();
    // The tighter direction sets the edge, so the tiles stay square and fit both ways. For 5
    // members in a box of 100 with gap 3.5 and inset 5.5, the width allows 27.3 and the height
    // 42.75, so the edge is 27.3.
    const qreal tile = std::min((w - 2 * inset - (columns - 1) * gap) / columns,
        (h - 2 * inset - (rows - 1) * gap) / rows);
    const qreal blockTop = (h - (rows * tile + (rows - 1) * gap)) / 2;
    int placed = 0;
    for (int row = 0; row < rows; ++row) {
        // The last row takes what is left and is centred by its own count: 5 members make a row of
        // 3 starting at 5.5 and a row of 2 starting at about 20.9.
        const int inRow = std::min(columns, n - placed);
        const qreal left = (w - (inRow * tile + (inRow - 1) * gap)) / 2;
        const qreal top = row * (tile + gap) + blockTop;
        for (int i = 0; i < inRow; ++i)
            rects.append(QRectF(left + i * (tile + gap), top, tile, tile));
        placed += inRow;
    }
    return rects;
}

QString GroupCompositeAvatar::tileLetter(const QString &name)
{
    const QString initial = Text::avatarInitial(name);
    return initial.isEmpty() ? QStringLiteral("群") : initial;
}

void GroupCompositeAvatar::paint(QPainter &painter, const QRectF &rect, const Content &content,
    const ImageSource &images, const NameSource &names, const GroupCompositeAvatarStyle &style)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const Picture shown = picture(content, images);
    if (shown == Picture::GroupImage) {
        drawCoverImage(painter, rect, images(Text::trim(content.imageUrl), groupImageDecodeSize()));
    } else if (shown == Picture::FallbackImage) {
        drawCoverImage(painter, rect, images(Text::trim(content.fallbackImageUrl), groupImageDecodeSize()));
    } else if (shown == Picture::GroupIcon) {
        paintGroupIcon(painter, rect, style);
    } else {
        painter.fillRect(rect, style.gridBackground);
        const qreal size = std::min(rect.width(), rect.height());
        // Cut to the same limit that tileRects() clamps to, so each tile index has its member: 12
        // members give 9 of both.
        const QList<ChatGroupAvatarMember> members = content.members.mid(0, kMaxMembers);
        const QList<QRectF> tiles = tileRects(int(members.size()), rect.size(), gapFor(size), insetFor(size));
        for (int i = 0; i < tiles.size(); ++i) {
            // The tile rectangles count from the box's own corner and must be moved to where the
            // square lies.
            const QRectF tile = tiles.at(i).translated(rect.topLeft());
            const ChatGroupAvatarMember &member = members.at(i);
            QPainterPath clip;
            clip.addRoundedRect(tile, style.tileRadius, style.tileRadius);
            // Saved for each tile, because clips intersect: without the restore below, the next
            // tile would be cut by this one's clip and vanish.
            painter.save();
            painter.setClipPath(clip, Qt::IntersectClip);
            const QString address = Text::trim(member.avatarUrl);
            // A missing source, a blank address and a picture that is not ready all end as a null
            // image, which leads to the letter tile.
            const QImage image = (images && !address.isEmpty()) ? images(address, memberImageDecodeSize()) : QImage();
            if (!image.isNull()) {
                drawCoverImage(painter, tile, image);
            } else {
                painter.fillRect(tile, style.tileBackground);
                QFont font = style.tileFont;
                // A tile of 27.3 gives 13.65, rounded to 14 pixels; tiny tiles stop at 6, which
                // also keeps the size above zero as setPixelSize requires.
                font.setPixelSize(std::max(6, int(std::lround(tile.height() * style.tileTextScale))));
                painter.setFont(font);
                painter.setPen(style.tileText);
                painter.drawText(tile, Qt::AlignCenter, tileLetter(names ? names(member) : member.nickname));
            }
            painter.restore();
        }
    }
    painter.restore();
}
