/*
 * Lays out, paints and hit-tests card rows without a widget for each. companionCardRowLayout is
 * the one source of geometry: sizeHint takes the row's height from it, paint draws into its boxes
 * and editorEvent tests the click against its button box. A change of spacing made there therefore
 * reaches all three. Subclasses supply the content through cardAt and the id through idAt.
 */
#include "components/companion/companion_card_row.h"

#include "components/companion/companion_blocks.h"
#include "components/companion/companion_style.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kCompanionCardBlockGap = 10;
constexpr int kCompanionCardButtonHeight = 32;
constexpr int kCompanionCardButtonInset = 14;

} // namespace

// Works from the top down and uses the row's position and width but not its height, since the
// card's bottom is set at the end from the button. y is the first free pixel below what was placed
// so far.
CompanionCardRowLayout companionCardRowLayout(const QRect &row, const CompanionCardRow &card)
{
    const CompanionStyle &style = CompanionStyle::standard();
    CompanionCardRowLayout layout;
    layout.card = row.adjusted(0, style.panelOuterSpacing, 0, -style.panelOuterSpacing);
    const QRect inner = layout.card.adjusted(style.panelPadding, style.panelPadding, -style.panelPadding, -style.panelPadding);
    const QSize badge = CompanionBadge::sizeFor(card.status);
    const int titleHeight = std::max(QFontMetrics(style.cardTitle.font).height(), badge.height());
    // QRect::right() is the last pixel inside, hence the + 1. With inner from 0 to 299 and a badge
    // 60 wide, the badge starts at 240 and the title gets 240 - 8 = 232.
    layout.badge = QRect(QPoint(inner.right() + 1 - badge.width(), inner.y() + (titleHeight - badge.height()) / 2), badge);
    layout.title = QRect(inner.x(), inner.y(), std::max(0, layout.badge.x() - 8 - inner.x()), titleHeight);
    int y = layout.title.bottom() + 1;
    for (const CompanionCardLine &line : card.lines) {
        if (line.text.isEmpty()) {
            // The invalid box keeps this list parallel to card.lines, which paint relies on when
            // it indexes both. The line's gap is skipped too.
            layout.lines << QRect();
            continue;
        }
        y += line.gapBefore;
        const int height = QFontMetrics(line.font).height();
        layout.lines << QRect(inner.x(), y, inner.width(), height);
        y += height;
    }
    y += kCompanionCardBlockGap;
    const int buttonWidth = QFontMetrics(style.cardButton).horizontalAdvance(card.button) + 2 * kCompanionCardButtonInset;
    layout.button = QRect(inner.x(), y, std::min(buttonWidth, inner.width()), kCompanionCardButtonHeight);
    layout.card.setBottom(layout.button.bottom() + style.panelPadding);
    return layout;
}

CompanionCardRowDelegate::CompanionCardRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QSize CompanionCardRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<CompanionCardRow> card = cardAt(index);
    if (!card)
        return { option.rect.width(), 0 };
    // A view that has no width yet gets an estimate for 390 px. The height of 10000 has no effect
    // on the result.
    const int width = option.rect.width() > 0 ? option.rect.width() : 390;
    const CompanionCardRowLayout layout = companionCardRowLayout(QRect(0, 0, width, 10000), *card);
    // The + 1 turns the inclusive bottom into a height: a card bottom of 147 and an outer spacing
    // of 6 give 154. The spacing above is already in, as the row starts at 0.
    return { width, layout.card.bottom() + 1 + CompanionStyle::standard().panelOuterSpacing };
}

void CompanionCardRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<CompanionCardRow> card = cardAt(index);
    if (!card)
        return;
    const CompanionStyle &style = CompanionStyle::standard();
    const CompanionCardRowLayout layout = companionCardRowLayout(option.rect, *card);
    // The view uses this painter for its other rows too, so the render hint, font and pen must not
    // leak.
    painter->save();
    CompanionPanel::paintCard(*painter, QRectF(layout.card));
    painter->setRenderHint(QPainter::Antialiasing);
    companionPaintRowLine(*painter, layout.title, card->title, style.cardTitle.font, style.cardTitle.color);
    CompanionBadge::paint(*painter, layout.badge, card->status, style.accent);
    for (qsizetype i = 0; i < card->lines.size(); ++i) {
        const CompanionCardLine &line = card->lines.at(i);
        if (!line.text.isEmpty())
            companionPaintRowLine(*painter, layout.lines.at(i), line.text, line.font, line.color);
    }
    companionPaintRowButton(*painter, layout.button, card->button);
    painter->restore();
}

// Consumes only a left-button release inside the button box. Other releases return false, and
// events of other types go to the base class. The type is tested first because the cast to
// QMouseEvent depends on it.
bool CompanionCardRowDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const std::optional<CompanionCardRow> card = cardAt(index);
    if (mouse->button() != Qt::LeftButton || !card)
        return false;
    if (!companionCardRowLayout(option.rect, *card).button.contains(mouse->position().toPoint()))
        return false;
    Q_EMIT openRequested(idAt(index));
    return true;
}
