/*
 * Paints a still skeleton without child widgets, in one of two shapes fixed at construction. The
 * creator shape copies the size of HallCreatorCard, while the post shape takes its height from its
 * width. heightForWidth and paintEvent add up the same vertical steps separately, so a change to
 * one needs the same change in the other.
 */
#include "pages/home/home_loading_card.h"

#include "components/home/hall_creator_card.h"
#include "components/home/home_image_placeholder.h"
#include "constants/theme/nuvo_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kHomeSkeletonPadding = 16;
constexpr qreal kHomeSkeletonPictureRatio = 1.72;

void homeSkeletonLine(QPainter &painter, qreal x, qreal y, qreal width, qreal height, const QColor &colour)
{
    QPainterPath path;
    // The radius is half the height up to a cap of 16: a 14 px line gets 7 and so round ends, a 40
    // px bar gets 16 instead of 20.
    path.addRoundedRect(QRectF(x, y, width, height), std::min<qreal>(16, height / 2), std::min<qreal>(16, height / 2));
    painter.fillPath(path, colour);
}

} // namespace

HomeLoadingCard::HomeLoadingCard(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    if (kind == Kind::Creator)
        setFixedSize(HallCreatorCard::kWidth, HallCreatorCard::preferredHeight());
    setSizePolicy(kind == Kind::Post ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int HomeLoadingCard::heightForWidth(int width) const
{
    if (m_kind == Kind::Creator)
        return HallCreatorCard::preferredHeight();
    // Clamped at 0 so that a width below 32 does not give the picture a negative height.
    const qreal inner = std::max(0, width - 2 * kHomeSkeletonPadding);
    // For a width of 358, inner is 326 and the picture 189.5 high. The terms before it sum to 120,
    // the bottom padding adds 16, and 325.5 is cut to 325.
    return int(kHomeSkeletonPadding + 44 + 12 + 14 + 8 + 14 + 12 + inner / kHomeSkeletonPictureRatio + kHomeSkeletonPadding);
}

QSize HomeLoadingCard::sizeHint() const
{
    if (m_kind == Kind::Creator)
        return { HallCreatorCard::kWidth, HallCreatorCard::preferredHeight() };
    return { 358, heightForWidth(358) };
}

void HomeLoadingCard::paintEvent(QPaintEvent *)
{
    const NuvoTheme theme = NuvoTheme::light();
    const NuvoColorTokens &c = theme.colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(card, c.surface);
    painter.setPen(QPen(c.outline, 1));
    painter.drawPath(card);
    const QColor bar = c.imageFailureTile;
    const qreal p = kHomeSkeletonPadding;
    if (m_kind == Kind::Creator) {
        const qreal avatar = 60;
        QPainterPath circle;
        const QRectF avatarRect((width() - avatar) / 2, p, avatar, avatar);
        circle.addEllipse(avatarRect);
        painter.save();
        // The placeholder paints a rectangle, so the clip makes it round. restore() lifts the clip
        // again, or the bars below would be cut to the circle too.
        painter.setClipPath(circle);
        HomeImagePlaceholder::paint(painter, avatarRect, HomeImagePlaceholderVariant::Avatar);
        painter.restore();
        homeSkeletonLine(painter, (width() - 72) / 2.0, p + avatar + 12, 72, 14, bar);
        homeSkeletonLine(painter, (width() - 54) / 2.0, p + avatar + 34, 54, 18, bar);
        // Measured from the bottom edge, so this bar keeps its place when the card's preferred
        // height changes.
        homeSkeletonLine(painter, p, height() - p - 40, width() - 2 * p, 40, bar);
        return;
    }
    QPainterPath circle;
    const QRectF avatarRect(p, p, 44, 44);
    circle.addEllipse(avatarRect);
    painter.save();
    painter.setClipPath(circle);
    HomeImagePlaceholder::paint(painter, avatarRect, HomeImagePlaceholderVariant::Avatar);
    painter.restore();
    homeSkeletonLine(painter, p + 56, p + 6, 104, 14, bar);
    homeSkeletonLine(painter, p + 56, p + 28, 72, 10, bar);
    // Steps down as heightForWidth does: 44 + 12 past the avatar, then 14 + 8 and 14 + 12 past the
    // two lines.
    qreal y = p + 44 + 12;
    homeSkeletonLine(painter, p, y, width() - 2 * p, 14, bar);
    y += 22;
    homeSkeletonLine(painter, p, y, std::min<qreal>(210, width() - 2 * p), 14, bar);
    y += 26;
    const qreal inner = width() - 2 * p;
    HomeImagePlaceholder::paint(painter, QRectF(p, y, inner, inner / kHomeSkeletonPictureRatio), HomeImagePlaceholderVariant::Post, 12);
}
