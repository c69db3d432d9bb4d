/*
 * Draws a selectable friend row entirely in its own paint handler, while QPushButton supplies
 * clicking, focus and the checked state. Painting goes from the card to the avatar, the radio mark
 * and finally the text, which takes the width left between those two. The avatar image comes from
 * a callback that is asked again on each paint, so a picture that becomes available later appears
 * with the next repaint. Sizes and colours come from the shared style.
 */
#include "components/companion/companion_friend_row.h"

#include "components/common/painted_avatars.h"
#include "components/companion/companion_style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

CompanionFriendRow::CompanionFriendRow(Content content, CompanionCardPictureAt pictureAt, QWidget *parent)
    : QPushButton(parent)
    , m_content(std::move(content))
    , m_pictureAt(std::move(pictureAt))
{
    // Checkable alone does not make rows exclusive; keeping a single friend chosen is up to the
    // code that owns the rows.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // The paint handler draws from the content and not from this text, so a changed label format
    // has to be changed there too.
    setText(m_content.name + QStringLiteral("\nCoBo号 ") + m_content.platformId);
    setAccessibleName(m_content.name + QStringLiteral("，CoBo号 ") + m_content.platformId);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CompanionFriendRow::sizeHint() const
{
    const CompanionStyle &style = CompanionStyle::standard();
    // Room for the avatar, the mark and the spacing, with nothing reserved for the text. A long
    // name therefore does not widen the row; it is shortened to the width the layout gives.
    return { style.friendAvatarSize + style.friendMarkSize + 2 * (style.friendRowPadding + style.friendRowGap),
        style.friendRowHeight };
}

QSize CompanionFriendRow::minimumSizeHint() const
{
    // Keeps a layout from squeezing the row until the avatar and the mark overlap.
    return sizeHint();
}

QRect CompanionFriendRow::avatarRect() const
{
    const CompanionStyle &style = CompanionStyle::standard();
    const int side = style.friendAvatarSize;
    return { style.friendRowPadding, (height() - side) / 2, side, side };
}

QImage CompanionFriendRow::picture() const
{
    // Without a loader or an address the result is a null image, which callers take as the sign to
    // show the initial.
    if (!m_pictureAt || m_content.avatarUrl.isEmpty())
        return {};
    return m_pictureAt(m_content.avatarUrl, avatarRect().size());
}

bool CompanionFriendRow::showsPicture() const
{
    // Asks the loader itself instead of remembering the last paint, so the answer is current even
    // before the row was drawn.
    return !picture().isNull();
}

void CompanionFriendRow::paintEvent(QPaintEvent *)
{
    const CompanionStyle &style = CompanionStyle::standard();
    const bool chosen = isChecked();
    const bool enabled = isEnabled();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The card: white with a hairline, light green with the accent for the chosen friend or the focused row.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(chosen || hasFocus() ? style.accent : style.friendRowBorder, 1));
    painter.setBrush(chosen ? style.tintedSurface : style.surface);
    painter.drawRoundedRect(card, style.friendRowRadius, style.friendRowRadius);

    const QRect avatar = avatarRect();
    // The round clip and the lowered opacity apply to the avatar alone; without the matching
    // restore they would cut off and fade the mark and text.
    painter.save();
    if (!enabled)
        painter.setOpacity(style.friendDisabledOpacity);
    // Fetched once, so the null check and the drawing use the same image.
    const QImage shown = picture();
    if (!shown.isNull()) {
        QPainterPath round;
        round.addEllipse(QRectF(avatar));
        painter.setClipPath(round);
        companionPaintCoverPicture(painter, QRectF(avatar), shown);
    } else {
        // The null image passed here leaves the initial on its tinted ground to be drawn.
        PaintedAvatars::paint(&painter, avatar, QImage(), PaintedAvatars::initialOf(m_content.name, QStringLiteral("C")),
            style.tintedSurface, style.accent, style.friendInitial);
    }
    painter.restore();

    // The radio mark at the end.
    const int mark = style.friendMarkSize;
    const QRectF markBox(width() - style.friendRowPadding - mark, (height() - mark) / 2.0, mark, mark);
    painter.save();
    if (!enabled)
        painter.setOpacity(style.friendDisabledOpacity);
    painter.setPen(QPen(chosen ? style.accent : style.friendMarkRing, 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and reaches 1 to each side of its path, so the inset keeps the ring's
    // outer edge on the mark's box.
    painter.drawEllipse(markBox.adjusted(1, 1, -1, -1));
    if (chosen) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.accent);
        const qreal dot = style.friendMarkDot;
        painter.drawEllipse(QRectF(markBox.center().x() - dot / 2, markBox.center().y() - dot / 2, dot, dot));
    }
    painter.restore();

    // The name over the public number, between the avatar and the mark, each cut short with an ellipsis.
    const int left = avatar.right() + 1 + style.friendRowGap;
    const int right = int(markBox.left()) - style.friendRowGap;
    // In a very narrow row the right limit can fall left of the left one; the width then becomes 0
    // instead of negative.
    const int textWidth = std::max(0, right - left);
    const QFontMetrics nameMetrics(style.friendName.font);
    const QFontMetrics numberMetrics(style.friendNumber.font);
    const int lineGap = style.friendLineGap;
    const int textHeight = nameMetrics.height() + lineGap + numberMetrics.height();
    // Both lines and their gap are centred as one block: heights of 20 and 16 with a gap of 4 make
    // 40, which starts at 12 in a row 64 high.
    const int top = (height() - textHeight) / 2;
    painter.setFont(style.friendName.font);
    // A disabled row mutes its text by colour, while the avatar and mark fade by opacity.
    painter.setPen(enabled ? style.friendName.color : style.friendMutedText);
    painter.drawText(QRect(left, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(m_content.name, Qt::ElideRight, textWidth));
    painter.setFont(style.friendNumber.font);
    // The colour is set again because the number has its own style when enabled.
    painter.setPen(enabled ? style.friendNumber.color : style.friendMutedText);
    painter.drawText(QRect(left, top + nameMetrics.height() + lineGap, textWidth, numberMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        numberMetrics.elidedText(QStringLiteral("CoBo号 ") + m_content.platformId, Qt::ElideRight, textWidth));
}
