/*
 * Draws purchase orders as cards inside list rows and turns clicks on them into requests to open
 * an order. Sizing, painting and hit testing all fetch the row's card through m_cardAt and pass it
 * to layoutFor(), so the three agree on geometry as long as they see the same row width and texts.
 * Nothing is cached between calls except the shared style, which is built once on first use. A
 * change to the layout therefore belongs in layoutFor(), not in the methods that consume it.
 */
#include "components/membership/order_history_card.h"

#include "components/common/nuvo_icons.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

int orderCardLine(const NuvoTextStyle &style)
{
    return QFontMetrics(style.font).height();
}

int orderCardWidth(const NuvoTextStyle &style, const QString &text)
{
    return QFontMetrics(style.font).horizontalAdvance(text);
}

// An invalid colour, which is also the default argument, means the style's own colour. This lets a
// status without a colour of its own still be drawn legibly.
void orderCardText(QPainter &painter, const QRect &rect, const NuvoTextStyle &style, const QString &text,
    const QColor &color = QColor())
{
    painter.setFont(style.font);
    painter.setPen(color.isValid() ? color : style.color);
    // Plain text, elided to its place: the texts are ours, but nothing here ever reads markup.
    const QString shown = QFontMetrics(style.font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

} // namespace

const MembershipOrderHistoryCardStyle &MembershipOrderHistoryCardStyle::standard()
{
    // Built on the first call and kept for the life of the program. The light theme's values are
    // copied in here, so a later change of theme does not reach the cards.
    static const MembershipOrderHistoryCardStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        MembershipOrderHistoryCardStyle s;
        s.surface = c.surface;
        s.border = c.outline;
        s.pressHighlight = nuvoWithAlpha(c.text, 0.06);
        s.chevron = c.muted;
        s.divider = c.outline;
        // The delegate does not read these three state colours: it paints the status in the card's
        // own statusColor, so whoever fills the card has to choose it.
        s.settled = c.accent;
        s.stopped = c.muted;
        s.waiting = c.warning;
        s.title = theme.text(NuvoTextRole::TitleMedium);
        s.caption = theme.text(NuvoTextRole::BodySmall);
        s.caption.color = c.muted;
        s.amount = theme.text(NuvoTextRole::TitleLarge);
        s.detail = theme.text(NuvoTextRole::BodySmall);
        s.detail.color = c.muted;
        s.status = theme.text(NuvoTextRole::BodyMedium);
        return s;
    }();
    return style;
}

// The function is kept for the delegate's lifetime and called again for each size, paint and
// release, so whatever it captures by reference must live at least as long.
MembershipOrderHistoryCardDelegate::MembershipOrderHistoryCardDelegate(CardAt cardAt, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_cardAt(std::move(cardAt))
{
}

// Works from top to bottom with y as the running edge, and uses only the row's x, y and width. The
// card's height is a result, never an input, which is why sizeHint() can pass a row of height 0.
MembershipOrderHistoryCardDelegate::Layout MembershipOrderHistoryCardDelegate::layoutFor(
    const QRect &row, const MembershipOrderHistoryCard &card)
{
    const MembershipOrderHistoryCardStyle &style = MembershipOrderHistoryCardStyle::standard();
    Layout layout;
    // The inset applies on both sides, also at the maximum width. With the standard style a row of
    // 360 gives a card of 328 at x 16, and a row of 800 gives min(768, 688) = 688, centred at x
    // 56.
    const int width = std::min(row.width() - 2 * style.sideInset, style.maxWidth - 2 * style.sideInset);
    const int left = row.x() + (row.width() - width) / 2;
    // Half the gap lies above the card and sizeHint() adds a whole one to the height, so the other
    // half falls beneath it and neighbouring cards end up 12 apart. The height stays 0 until the
    // last block is placed.
    layout.card = QRect(left, row.y() + style.cardGap / 2, std::max(0, width), 0);
    const QRect inner = layout.card.adjusted(style.padding, 0, -style.padding, 0);
    int y = layout.card.y() + style.padding;

    const int titleLine = std::max(orderCardLine(style.title), style.chevronSize);
    // QRect::right() is the last pixel inside, hence the + 1. For the 688 wide card at x 56 the
    // inner area spans 72 to 727, so the chevron covers 712 to 727 and the title gets 712 - 8 - 72
    // = 632.
    layout.chevron = QRect(inner.right() + 1 - style.chevronSize, y + (titleLine - style.chevronSize) / 2,
        style.chevronSize, style.chevronSize);
    layout.title = QRect(inner.x(), y, std::max(0, layout.chevron.x() - style.inlineGap - inner.x()), titleLine);
    y += titleLine + style.gap;

    // The caption, then the amount on the same line when both fit, else beneath it.
    const int captionWidth = orderCardWidth(style.caption, card.amountCaption);
    const int amountWidth = orderCardWidth(style.amount, card.amount);
    const int amountLine = orderCardLine(style.amount);
    if (captionWidth + style.inlineGap + amountWidth <= inner.width()) {
        // The caption takes the height of the taller amount line, so both texts are centred on the
        // same middle. The amount gets all the width that remains.
        layout.caption = QRect(inner.x(), y, captionWidth, amountLine);
        layout.amount = QRect(
            inner.x() + captionWidth + style.inlineGap, y, inner.width() - captionWidth - style.inlineGap, amountLine);
        y += amountLine;
    } else {
        // Too wide for one line: with an inner width of 296, a caption of 60 and an amount of 240
        // need 308. Each then has the full width, and the card grows by the caption's line.
        layout.caption = QRect(inner.x(), y, inner.width(), orderCardLine(style.caption));
        y += layout.caption.height();
        layout.amount = QRect(inner.x(), y, inner.width(), amountLine);
        y += amountLine;
    }
    y += style.gap;

    const int detailLine = orderCardLine(style.detail);
    const int channelWidth = orderCardWidth(style.detail, card.channel);
    const int dateWidth = orderCardWidth(style.detail, card.date);
    // Same choice as for the amount, but with a double gap because channel and date share one
    // style and would otherwise run together.
    if (channelWidth + 2 * style.inlineGap + dateWidth <= inner.width()) {
        layout.channel = QRect(inner.x(), y, channelWidth, detailLine);
        layout.date = QRect(inner.x() + channelWidth + 2 * style.inlineGap, y,
            inner.width() - channelWidth - 2 * style.inlineGap, detailLine);
        y += detailLine;
    } else {
        layout.channel = QRect(inner.x(), y, inner.width(), detailLine);
        y += detailLine;
        layout.date = QRect(inner.x(), y, inner.width(), detailLine);
        y += detailLine;
    }
    y += style.gap;
    layout.divider = y;
    // The divider takes one pixel, followed by the same gap as above it.
    y += 1 + style.gap;
    layout.status = QRect(inner.x(), y, inner.width(), orderCardLine(style.status));
    y += layout.status.height() + style.padding;
    // y is now the first row below the card, while a QRect's bottom is its last row, hence the -
    // 1.
    layout.card.setBottom(y - 1);
    return layout;
}

QSize MembershipOrderHistoryCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Calling an empty std::function throws, so a delegate without one treats its rows as having
    // no card.
    const std::optional<MembershipOrderHistoryCard> card = m_cardAt ? m_cardAt(index) : std::nullopt;
    if (!card)
        return QStyledItemDelegate::sizeHint(option, index);
    const Layout layout = layoutFor(QRect(0, 0, option.rect.width(), 0), *card);
    // The height depends on the width, because narrow rows wrap. After a resize the view has to
    // ask for new hints, or paint() lays out a card of another height than its row.
    return { option.rect.width(), layout.card.height() + MembershipOrderHistoryCardStyle::standard().cardGap };
}

void MembershipOrderHistoryCardDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<MembershipOrderHistoryCard> card = m_cardAt ? m_cardAt(index) : std::nullopt;
    if (!card)
        return;
    const MembershipOrderHistoryCardStyle &style = MembershipOrderHistoryCardStyle::standard();
    const Layout layout = layoutFor(option.rect, *card);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The half pixel inset puts the centre of the one pixel border on pixel centres, so the
    // straight edges stay sharp under antialiasing and inside the card's rectangle.
    outline.addRoundedRect(QRectF(layout.card).adjusted(0.5, 0.5, -0.5, -0.5), style.radius, style.radius);
    painter->fillPath(outline, style.surface);
    // The highlight is translucent, so it has to go over the surface and under the border and
    // texts.
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Sunken))
        painter->fillPath(outline, style.pressHighlight);
    painter->setPen(QPen(style.border, 1));
    painter->drawPath(outline);

    orderCardText(*painter, layout.title, style.title, card->title);
    NuvoIcons::paint(*painter, NuvoIconShape::ChevronRight, layout.chevron, style.chevron);
    orderCardText(*painter, layout.caption, style.caption, card->amountCaption);
    orderCardText(*painter, layout.amount, style.amount, card->amount);
    orderCardText(*painter, layout.channel, style.detail, card->channel);
    orderCardText(*painter, layout.date, style.detail, card->date);
    painter->setPen(QPen(style.divider, 1));
    painter->drawLine(layout.title.x(), layout.divider, layout.chevron.right(), layout.divider);
    orderCardText(*painter, layout.status, style.status, card->status, card->statusColor);
    painter->restore();
}

bool MembershipOrderHistoryCardDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const std::optional<MembershipOrderHistoryCard> card = m_cardAt ? m_cardAt(index) : std::nullopt;
        // Only the card itself reacts: a release in the gap or the side insets goes on to the base
        // class, as does one from another button.
        if (card && mouse->button() == Qt::LeftButton
            && layoutFor(option.rect, *card).card.contains(mouse->position().toPoint())) {
            // The card is a local copy, so its id stays valid even if a receiver resets the model
            // while handling the signal. Returning true marks the event as handled.
            Q_EMIT openRequested(card->orderId);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
