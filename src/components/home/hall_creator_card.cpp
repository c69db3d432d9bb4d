/*
 * Measures and paints a featured-creator card with static functions that keep no state, so a list
 * delegate can size, draw and hit-test cards without a widget for each. followButtonRect() serves
 * both painting and clicks, which keeps the two in step. Painting works down from the avatar with
 * a running y, while the button is placed from the card's bottom edge, so preferredHeight() has to
 * agree with the steps taken in paint().
 */
#include "components/home/hall_creator_card.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/home/home_image_placeholder.h"
#include "components/home/home_style.h"
#include "components/post/post_author_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

// One line "国Ag" in the medium body style merged with that style.
qreal hallCardLineHeight(const NuvoTextStyle &style)
{
    const HomeStyle &home = HomeStyle::standard();
    QFont font = home.measureBase.font;
    font.setPixelSize(style.font.pixelSize());
    font.setWeight(style.font.weight());
    // The factor comes from the style, else from the base style; with neither, the font's own
    // height counts. A factor of 1.5 at 12 px gives 18.
    const qreal factor = style.lineHeight.value_or(home.measureBase.lineHeight.value_or(0));
    const QFontMetricsF metrics(font);
    Q_UNUSED(metrics.horizontalAdvance(QStringLiteral("国Ag")))
    return factor > 0 ? factor * font.pixelSize() : metrics.height();
}

qreal hallCardIntroLineHeight()
{
    return hallCardLineHeight(HomeStyle::standard().intro);
}

// At most two lines, the second cut with "…".
QStringList hallCardIntroLines(const QString &text, const QFont &font, qreal width)
{
    QStringList lines;
    QTextLayout layout(text, font);
    layout.setTextOption(NuvoWrappedText::option(Qt::AlignHCenter));
    layout.beginLayout();
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The second line gets the whole rest of the text, not just what the layout fitted, so
        // that elidedText() can tell there is more and mark the cut. simplified() turns line
        // breaks into spaces.
        if (lines.size() == 1)
            lines << QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, int(width));
        else
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

int HallCreatorCard::buttonHeight()
{
    NuvoTextStyle twelve = HomeStyle::standard().measureBase;
    twelve.font.setPixelSize(12);
    return std::max(HomeStyle::standard().cardButtonMinHeight, int(std::ceil(hallCardLineHeight(twelve))));
}

int HallCreatorCard::preferredHeight()
{
    const HomeStyle &style = HomeStyle::standard();
    // Both intro lines count even when the text is shorter, so cards have one height whatever they
    // show. The avatar, gaps, insets and tag padding that paint() steps over are not added one by
    // one here, so cardFixedHeight has to change along with them.
    const qreal total = hallCardLineHeight(style.cardName) + style.cardFixedHeight + hallCardLineHeight(style.tag)
        + 2 * hallCardIntroLineHeight() + buttonHeight();
    return int(std::ceil(total));
}

QRect HallCreatorCard::avatarRect(const QRect &card)
{
    const HomeStyle &style = HomeStyle::standard();
    // QRect::center() falls on the pixel left of the middle here, hence the + 1: in a 144 px card
    // at x 0 it is 71, and a 56 px avatar starts at 71 - 28 + 1 = 44, with 44 px left on the other
    // side.
    return { card.center().x() - style.cardAvatarSize / 2 + 1, card.top() + 1 + style.cardInset, style.cardAvatarSize,
        style.cardAvatarSize };
}

QRect HallCreatorCard::followButtonRect(const QRect &card, const HallCreatorCardContent &content)
{
    if (!content.showFollowButton)
        return {};
    const HomeStyle &style = HomeStyle::standard();
    const PostAuthorStyle &author = PostAuthorStyle::standard();
    const QString label = content.isFollowing ? QStringLiteral("已关注") : QStringLiteral("关注");
    // The width follows the label, so it can change with isFollowing; followBusy has no influence
    // on it.
    const int textWidth = QFontMetrics(author.followLabel.font).horizontalAdvance(label) + 2 * author.followHorizontalPadding;
    const int width = std::max(author.followMinWidth, textWidth);
    const int height = buttonHeight();
    const int bottom = card.bottom() - style.cardInset;
    return { card.center().x() - width / 2 + 1, bottom - height + 1, width, height };
}

void HallCreatorCard::paint(QPainter &painter, const QRect &card, const HallCreatorCardContent &content,
    const QImage &avatar, bool hovered)
{
    const HomeStyle &style = HomeStyle::standard();
    const PostAuthorStyle &author = PostAuthorStyle::standard();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving in by half a pixel puts the 1 px outline on pixel centres, so it stays sharp and
    // inside the card.
    const QRectF box = QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath cardPath;
    cardPath.addRoundedRect(box, style.cardRadius, style.cardRadius);
    painter.fillPath(cardPath, style.cardSurface);
    painter.setPen(QPen(hovered ? style.tag.color : style.cardBorder, 1));
    painter.drawPath(cardPath);

    const QRect avatarBox = avatarRect(card);
    QPainterPath circle;
    circle.addEllipse(QRectF(avatarBox));
    // The round clip is meant for the picture alone; if it stayed on, the badge, which reaches
    // past the circle, would be cut.
    painter.save();
    painter.setClipPath(circle);
    if (avatar.isNull()) {
        HomeImagePlaceholder::paint(painter, QRectF(avatarBox), HomeImagePlaceholderVariant::Avatar);
    } else {
        // Fills the avatar's box and lets the longer side hang over: a 100 x 200 picture in a 56
        // px box becomes 56 x 112, and the clip removes the excess at top and bottom.
        const QSizeF scaled = QSizeF(avatar.size()).scaled(QSizeF(avatarBox.size()), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(avatarBox.center().x() - scaled.width() / 2 + 0.5,
                              avatarBox.center().y() - scaled.height() / 2 + 0.5, scaled.width(), scaled.height()),
            avatar);
    }
    painter.restore();
    // The badge hangs 2 px over the right and bottom of the avatar's box. The + 1 is needed
    // because QRect::right() is the last pixel inside.
    const QRectF badge(avatarBox.right() + 1 - style.cardBadgeSize + 2, avatarBox.bottom() + 1 - style.cardBadgeSize + 2,
        style.cardBadgeSize, style.cardBadgeSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.cardBadge);
    painter.drawEllipse(badge);
    NuvoIcons::paint(painter, NuvoIconShape::Check, badge.adjusted(4, 4, -4, -4), style.cardBadgeMark);

    const qreal left = card.left() + 1 + style.cardInset;
    const qreal innerWidth = card.width() - 2 - 2 * style.cardInset;
    qreal y = avatarBox.bottom() + 1 + style.cardGapAfterAvatar;
    const qreal nameHeight = hallCardLineHeight(style.cardName);
    painter.setFont(style.cardName.font);
    painter.setPen(style.cardName.color);
    painter.drawText(QRectF(left, y, innerWidth, nameHeight), Qt::AlignCenter | Qt::TextSingleLine,
        QFontMetrics(style.cardName.font).elidedText(content.name, Qt::ElideRight, int(innerWidth)));
    y += nameHeight + style.cardGapAfterName;

    const qreal tagHeight = hallCardLineHeight(style.tag) + 2 * style.cardTagVerticalPadding;
    if (!content.tag.isEmpty()) {
        const QFontMetrics tagMetrics(style.tag.font);
        const QString tag = tagMetrics.elidedText(content.tag, Qt::ElideRight, int(innerWidth) - 2 * style.cardTagHorizontalPadding);
        const qreal tagWidth = tagMetrics.horizontalAdvance(tag) + 2 * style.cardTagHorizontalPadding;
        const QRectF pill(card.left() + (card.width() - tagWidth) / 2, y, tagWidth, tagHeight);
        QPainterPath pillPath;
        pillPath.addRoundedRect(pill, tagHeight / 2, tagHeight / 2);
        painter.fillPath(pillPath, style.tagFill);
        painter.setFont(style.tag.font);
        painter.setPen(style.tag.color);
        painter.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, tag);
    }
    // The pill's space is stepped over even without a tag, so that the intros of neighbouring
    // cards line up.
    y += tagHeight + style.cardGapAfterTag;

    const qreal introLine = hallCardIntroLineHeight();
    painter.setFont(style.intro.font);
    painter.setPen(style.intro.color);
    for (const QString &line : hallCardIntroLines(content.intro, style.intro.font, innerWidth)) {
        painter.drawText(QRectF(left, y, innerWidth, introLine), Qt::AlignCenter | Qt::TextSingleLine, line);
        y += introLine;
    }

    const QRect button = followButtonRect(card, content);
    if (!button.isEmpty()) {
        const QRectF buttonBox = QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        // Capped at half the height, so a larger followRadius ends in fully round sides.
        const qreal radius = std::min<qreal>(author.followRadius, buttonBox.height() / 2);
        path.addRoundedRect(buttonBox, radius, radius);
        painter.fillPath(path, content.isFollowing ? author.followingBackground : author.followBackground);
        if (!content.followBusy) {
            painter.setFont(author.followLabel.font);
            painter.setPen(content.isFollowing ? author.followingText : author.followText);
            painter.drawText(buttonBox, Qt::AlignCenter, content.isFollowing ? QStringLiteral("已关注") : QStringLiteral("关注"));
        } else {
            const qreal ring = author.followSpinnerSize;
            painter.setPen(QPen(content.isFollowing ? author.followingText : author.followText, author.followSpinnerStroke));
            painter.setBrush(Qt::NoBrush);
            // Angles are in sixteenths of a degree: the ring starts at the top and runs 270
            // degrees anticlockwise, leaving the upper right quarter open.
            painter.drawArc(QRectF(buttonBox.center().x() - ring / 2, buttonBox.center().y() - ring / 2, ring, ring), 90 * 16, 270 * 16);
        }
    }
    painter.restore();
}
