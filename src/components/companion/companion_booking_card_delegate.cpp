/*
 * Draws booking cards directly into a list's rows and turns clicks on the painted buttons into
 * signals that carry a path. Measuring, painting and clicking each look up the booking by index,
 * derive its content and run the same layoutFor, which keeps the drawn buttons and the clickable
 * areas identical. No geometry is kept between calls. Because a card's height depends on its
 * content and width, the view has to ask for the size again when either changes.
 */
#include "components/companion/companion_booking_card_delegate.h"

#include "api/companion/companion_booking.h"
#include "components/common/nuvo_icons.h"
#include "components/companion/companion_booking_card_content.h"
#include "components/companion/companion_cover.h"
#include "components/companion/companion_service_landscape.h"
#include "components/companion/companion_style.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kCardCoverWidth = 68;
constexpr int kCardCoverHeight = 76;
constexpr int kCardGap = 12;
constexpr int kCardButtonHeight = 44;
constexpr int kCardStaffHeight = 52;
constexpr int kCardAvatarRadius = 18;

// The measured text plus 36 px, which is 18 px on each side once the text is centred: a text of 56
// px gives a button of 92 px. The font must be the one companionCardButton draws with.
int companionCardButtonWidth(const QString &text)
{
    return QFontMetrics(CompanionStyle::standard().cardButton).horizontalAdvance(text) + 36;
}

void companionCardButton(QPainter &painter, const QRect &box, const QString &text, bool filled, bool chatIcon)
{
    const CompanionStyle &style = CompanionStyle::standard();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving the edges in by half a pixel centres the 1 px outline on whole pixels, so it stays
    // sharp and inside the box.
    const QRectF pill = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(filled ? Qt::NoPen : QPen(style.accent, 1));
    painter.setBrush(filled ? QBrush(style.accent) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setFont(style.cardButton);
    painter.setPen(filled ? QColor(Qt::white) : style.accent);
    QRect textBox = box;
    if (chatIcon) {
        const int icon = 16;
        const QIcon bubble = NuvoIcons::icon(NuvoIconShape::ChatBubble, style.accent, icon);
        const int textWidth = QFontMetrics(painter.font()).horizontalAdvance(text);
        // The icon, a 6 px gap and the text are centred as one group. For a text of 56 px the
        // group is 78 px wide, so it starts 39 px left of the centre. The text box below gets 2 px
        // of slack over the measured width.
        const int start = box.center().x() - (icon + 6 + textWidth) / 2;
        bubble.paint(&painter, QRect(start, box.center().y() - icon / 2, icon, icon));
        textBox = QRect(start + icon + 6, box.y(), textWidth + 2, box.height());
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text);
    } else {
        painter.drawText(textBox, Qt::AlignCenter, text);
    }
    painter.restore();
}

} // namespace

// Both callbacks may be empty: without bookingAt each row counts as having no booking, and without
// pictureAt the painted fallbacks are used.
CompanionBookingCardDelegate::CompanionBookingCardDelegate(BookingAt bookingAt, bool showActions, PictureAt pictureAt, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_bookingAt(std::move(bookingAt))
    , m_showActions(showActions)
    , m_pictureAt(std::move(pictureAt))
{
}

// Works from top to bottom with y as the next free pixel row, and finally ends the card below the
// last element. Only the row's position and width affect the result, not its height. Elements that
// are not shown keep their default empty rectangle, which contains no point.
CompanionBookingCardDelegate::Layout CompanionBookingCardDelegate::layoutFor(
    const QRect &row, const CompanionBookingCardContent &content) const
{
    const CompanionStyle &style = CompanionStyle::standard();
    Layout layout;
    layout.card = row.adjusted(0, style.panelOuterSpacing, 0, -style.panelOuterSpacing);
    const QRect inner = layout.card.adjusted(style.panelPadding, style.panelPadding, -style.panelPadding, -style.panelPadding);
    layout.narrow = companionBookingCardIsNarrow(inner.width());
    layout.cover = QRect(inner.x(), inner.y(), kCardCoverWidth, kCardCoverHeight);
    const QFontMetrics badgeMetrics(style.badgeText.font);
    const QSize badge(badgeMetrics.horizontalAdvance(content.status) + 16, badgeMetrics.height() + 6);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 here and in the sums
    // below. With the inner area starting at 0 the cover ends at 67 and the text starts at 80.
    const int textLeft = layout.cover.right() + 1 + kCardGap;
    // On a wide card the text stops 8 px before the badge. With an inner width of 340 and a badge
    // of 60, the text covers 80 to 271 and the badge starts at 280.
    int textRight = inner.right();
    if (!layout.narrow)
        textRight -= badge.width() + 8;
    layout.text = QRect(textLeft, inner.y(), std::max(0, textRight - textLeft + 1), kCardCoverHeight);
    // A narrow card puts the badge 6 px below the cover, at the text's left edge, so the title
    // keeps the full width.
    if (layout.narrow)
        layout.badge = QRect(QPoint(textLeft, layout.cover.bottom() + 1 + 6), badge);
    else
        layout.badge = QRect(QPoint(inner.right() + 1 - badge.width(), inner.y()), badge);
    // The next element has to clear whichever ends lower: normally the cover on a wide card, the
    // badge on a narrow one.
    int y = std::max(layout.cover.bottom(), layout.badge.bottom()) + 1 + kCardGap;
    if (content.staffRow) {
        layout.staff = QRect(inner.x(), y, inner.width(), kCardStaffHeight);
        layout.avatar = QRect(layout.staff.x() + 10, layout.staff.center().y() - kCardAvatarRadius, 2 * kCardAvatarRadius,
            2 * kCardAvatarRadius);
        y = layout.staff.bottom() + 1 + kCardGap;
    }
    const int amountHeight = QFontMetrics(style.cardAmount.font).height();
    if (!m_showActions) {
        // Without actions the amount has a line to itself, and the action and messages rectangles
        // stay empty.
        layout.amount = QRect(inner.x(), y, inner.width(), amountHeight);
        y = layout.amount.bottom() + 1;
    } else {
        const int buttonWidth = companionCardButtonWidth(content.actionText);
        if (layout.narrow) {
            // Too little room for both side by side, so the button goes 8 px below the amount.
            layout.amount = QRect(inner.x(), y, inner.width(), amountHeight);
            layout.action = QRect(inner.right() + 1 - buttonWidth, layout.amount.bottom() + 1 + 8, buttonWidth, kCardButtonHeight);
            y = layout.action.bottom() + 1;
        } else {
            layout.action = QRect(inner.right() + 1 - buttonWidth, y, buttonWidth, kCardButtonHeight);
            // The amount takes what the button leaves, less a gap of 8 px, and is as tall as the
            // button so that both are centred on one line. A very long button text could make the
            // width negative, hence the floor of 0.
            layout.amount = QRect(inner.x(), y, std::max(0, layout.action.x() - 8 - inner.x()), kCardButtonHeight);
            y = layout.action.bottom() + 1;
        }
        if (content.messages) {
            // The extra 22 px are the 16 px bubble and the 6 px gap that companionCardButton draws
            // before the text; the two places must change together.
            const int width = companionCardButtonWidth(QStringLiteral("服务沟通")) + 22;
            layout.messages = QRect(inner.right() + 1 - width, y + 8, width, kCardButtonHeight);
            y = layout.messages.bottom() + 1;
        }
    }
    // The bottom edge is inclusive, hence the - 1: with y at 200 and a padding of 16, the card
    // ends at 215 and 16 pixel rows stay free below the content.
    layout.card.setBottom(y + style.panelPadding - 1);
    return layout;
}

QSize CompanionBookingCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CompanionBooking *booking = m_bookingAt ? m_bookingAt(index) : nullptr;
    // An index without a booking gets a row of no height, and paint draws nothing for it.
    if (!booking)
        return { option.rect.width(), 0 };
    // The option's rectangle can still have no width when the size is asked for; 390 px is then
    // assumed.
    const int width = option.rect.width() > 0 ? option.rect.width() : 390;
    // The height of 10000 is arbitrary, as layoutFor replaces the card's bottom. The row starts at
    // 0, so the card's bottom already includes the outer spacing above it and only the spacing
    // below is added.
    const Layout layout = layoutFor(QRect(0, 0, width, 10000), CompanionBookingCardContent::of(*booking));
    return { width, layout.card.bottom() + 1 + CompanionStyle::standard().panelOuterSpacing };
}

void CompanionBookingCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CompanionBooking *booking = m_bookingAt ? m_bookingAt(index) : nullptr;
    if (!booking)
        return;
    const CompanionStyle &style = CompanionStyle::standard();
    const CompanionBookingCardContent content = CompanionBookingCardContent::of(*booking);
    // The height matches what sizeHint reported only if the row is still as wide as it was then,
    // since the width decides between the narrow and the wide arrangement.
    const Layout layout = layoutFor(option.rect, content);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(style.surfaceBorder, 1));
    painter->setBrush(style.surface);
    painter->drawRoundedRect(QRectF(layout.card).adjusted(0.5, 0.5, -0.5, -0.5), style.panelRadius, style.panelRadius);

    // The cover: the picture once loaded at an "https" address, the painted landscape otherwise.
    QPainterPath coverClip;
    coverClip.addRoundedRect(QRectF(layout.cover), style.coverCompactRadius, style.coverCompactRadius);
    // A nested save limits the rounded clip to the cover; without the matching restore the rest of
    // the card would be clipped away.
    painter->save();
    painter->setClipPath(coverClip);
    // The picture is asked for on each paint at the cover's size, so one that has loaded since
    // appears with the next repaint.
    const QImage picture = m_pictureAt && CompanionCover::isLoadableCover(content.coverUrl)
        ? m_pictureAt(content.coverUrl, layout.cover.size())
        : QImage();
    if (!picture.isNull())
        companionPaintCoverPicture(*painter, QRectF(layout.cover), picture);
    else
        CompanionServiceLandscape::paintScene(*painter, QRectF(layout.cover), content.serviceType == QStringLiteral("shanghai_disney"));
    painter->restore();

    const QColor ink = style.cardTitle.color;
    const QColor muted = style.cardLine.color;
    const QFont &titleFont = style.cardTitle.font;
    const QFont &lineFont = style.cardLine.font;
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics lineMetrics(lineFont);
    int y = layout.text.y();
    painter->setFont(titleFont);
    painter->setPen(ink);
    painter->drawText(QRect(layout.text.x(), y, layout.text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(content.title, Qt::ElideRight, layout.text.width()));
    y += titleMetrics.height() + 4;
    painter->setFont(lineFont);
    painter->setPen(muted);
    // Each line is cut with an ellipsis at the text column's width, and takes up its height even
    // when it has no text.
    for (const QString &line : { content.time, content.party }) {
        painter->drawText(QRect(layout.text.x(), y, layout.text.width(), lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            lineMetrics.elidedText(line, Qt::ElideRight, layout.text.width()));
        y += lineMetrics.height() + 2;
    }

    // The status badge: amber while the booking waits, else green.
    const QColor badgeColor = content.pendingStatus ? style.amber : style.accent;
    QColor badgeFill = badgeColor;
    // The badge's fill is its text colour at a lower opacity, so one colour choice sets both.
    badgeFill.setAlphaF(float(style.badgeFillOpacity));
    painter->setPen(Qt::NoPen);
    painter->setBrush(badgeFill);
    painter->drawRoundedRect(QRectF(layout.badge), layout.badge.height() / 2.0, layout.badge.height() / 2.0);
    painter->setFont(style.badgeText.font);
    painter->setPen(badgeColor);
    painter->drawText(layout.badge, Qt::AlignCenter, content.status);

    if (content.staffRow) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(style.tintedSurface);
        painter->drawRoundedRect(QRectF(layout.staff), 12, 12);
        const QRect &avatar = layout.avatar;
        const QImage avatarImage = m_pictureAt && !content.staffAvatarUrl.isEmpty()
            ? m_pictureAt(content.staffAvatarUrl, avatar.size())
            : QImage();
        if (!avatarImage.isNull()) {
            painter->save();
            QPainterPath round;
            round.addEllipse(QRectF(avatar));
            painter->setClipPath(round);
            companionPaintCoverPicture(*painter, QRectF(avatar), avatarImage);
            painter->restore();
        } else {
            // The pen is still off from the staff row's background, so the circle has no outline.
            // Taking 8 px off each side of the 36 px circle leaves exactly the 20 px the icon is
            // made for.
            painter->setBrush(style.surface);
            painter->drawEllipse(avatar);
            NuvoIcons::icon(NuvoIconShape::Person, style.accent, 20).paint(painter, avatar.adjusted(8, 8, -8, -8));
        }
        const int nameLeft = avatar.right() + 1 + 10;
        const QString note = content.confirmStaff ? QStringLiteral("请确认人员") : QString();
        // The note is measured with the line font it is drawn in, plus 12 px. As it is aligned to
        // the right, those 12 px separate it from the name, which is cut to the width that
        // remains.
        const int noteWidth = note.isEmpty() ? 0 : lineMetrics.horizontalAdvance(note) + 12;
        const int nameWidth = std::max(0, layout.staff.right() - 10 - noteWidth - nameLeft);
        painter->setFont(style.cardName.font);
        painter->setPen(ink);
        painter->drawText(QRect(nameLeft, layout.staff.y(), nameWidth, layout.staff.height()), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(painter->font()).elidedText(content.staffName, Qt::ElideRight, nameWidth));
        if (!note.isEmpty()) {
            painter->setFont(lineFont);
            painter->setPen(style.amber);
            painter->drawText(QRect(layout.staff.right() - 10 - noteWidth, layout.staff.y(), noteWidth, layout.staff.height()),
                Qt::AlignRight | Qt::AlignVCenter, note);
        }
    }

    const QFont &amountFont = style.cardAmount.font;
    painter->setFont(amountFont);
    painter->setPen(style.accent);
    painter->drawText(layout.amount, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(amountFont).elidedText(content.amountLine, Qt::ElideRight, layout.amount.width()));
    // This has to be the same condition as in layoutFor, which places the buttons only when
    // actions are shown.
    if (m_showActions) {
        companionCardButton(*painter, layout.action, content.actionText, true, false);
        if (content.messages)
            companionCardButton(*painter, layout.messages, QStringLiteral("服务沟通"), false, true);
    }
    painter->restore();
}

// Handles the release of the left button over a painted button. Returning true marks the event as
// used; false leaves the click to the view.
bool CompanionBookingCardDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const CompanionBooking *booking = m_bookingAt ? m_bookingAt(index) : nullptr;
    if (mouse->button() != Qt::LeftButton || !booking)
        return false;
    // The content is derived again at the click, so the path follows the booking's present state
    // even if the card was painted before it changed.
    const CompanionBookingCardContent content = CompanionBookingCardContent::of(*booking);
    const Layout layout = layoutFor(option.rect, content);
    // The mouse position and option.rect are both in the viewport's coordinates, so they can be
    // compared without conversion.
    const QPoint at = mouse->position().toPoint();
    if (!m_showActions || !layout.card.contains(at))
        return false;
    if (content.messages && layout.messages.contains(at)) {
        Q_EMIT messagesRequested(content.messagesTarget);
        return true;
    }
    if (layout.action.contains(at)) {
        Q_EMIT openRequested(content.target);
        return true;
    }
    // A click on the card outside its buttons is not used here.
    return false;
}
