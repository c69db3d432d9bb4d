/*
 * Paints coupon cards as list rows and turns a click on a card's drawn button into the chosen
 * signal, without a widget per row. Measuring, painting and hit testing fetch the row's content
 * through the callback and pass it to layoutFor(), so the three agree on where things are as long
 * as the content is the same. Rows that change their text therefore need a new measurement as well
 * as a repaint. The delegate itself stores nothing but the callback; fonts and the button's look
 * are shared statics.
 */
#include "components/companion/companion_coupon_row_delegate.h"

#include "api/companion/companion_coupon_picker_item.h"
#include "components/common/nuvo_wrapped_text.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"
#include "stores/paging/paged_list_model.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kCouponRowLineGap = 10;
constexpr int kCouponRowAmountGap = 8;

QFont couponRowFont(int pixelSize, int weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// This font and the three below are built on first use from the application font of that moment; a
// later change of that font does not reach them.
const QFont &couponTitleFont()
{
    static const QFont font = couponRowFont(16, 600);
    return font;
}
const QFont &couponAmountFont()
{
    static const QFont font = couponRowFont(22, 700);
    return font;
}
const QFont &couponBodyFont()
{
    static const QFont font = couponRowFont(14, 400);
    return font;
}
const QFont &couponSmallFont()
{
    static const QFont font = couponRowFont(13, 400);
    return font;
}

// The kit's outlined button, as the sheet's buttons looked (read once: the theme is built on every call).
struct CouponRowButtonLook {
    QFont font;
    int height = 0;
    int radius = 0;
};
const CouponRowButtonLook &couponButtonLook()
{
    static const CouponRowButtonLook look = [] {
        const NuvoTheme theme = NuvoTheme::light();
        CouponRowButtonLook made;
        made.font = theme.componentText().outlinedButton.font;
        made.height = theme.metrics().buttonMinHeight - 2;
        // Caps the radius at half the height, where the ends become half circles: a height of 42
        // allows at most 21.
        made.radius = std::min(theme.metrics().buttonRadius, made.height / 2);
        return made;
    }();
    return look;
}

// The rectangle a wrapped text takes from the top of a column of this width.
QRect couponTextBox(int x, int y, int width, const QFont &font, const QString &text)
{
    // A very wide amount can leave the title no room at all, so the text is measured at a width of
    // at least 1.
    return { x, y, width, NuvoWrappedText::measure(font, text, std::max(1, width)).height() };
}

void couponPaintText(QPainter &painter, const QRect &box, const QString &text, const QFont &font, const QColor &color)
{
    painter.setFont(font);
    painter.setPen(color);
    NuvoWrappedText::paint(&painter, box, text);
}

// Null when the index has no coupon behind it; the callers check for that before asking for
// content.
const CompanionSelectableCoupon *couponAt(const QModelIndex &index)
{
    return PagedListModel::itemOf<CompanionSelectableCoupon>(index);
}

} // namespace

CompanionCouponRowDelegate::CompanionCouponRowDelegate(ContentOf contentOf, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_contentOf(std::move(contentOf))
{
}

// Stacks the parts from top to bottom. Of the row given, its position and width count but not its
// height, because the card's bottom is set from the button at the end. That is why sizeHint() can
// pass a made-up height and still get the geometry paint() uses.
CompanionCouponRowDelegate::Layout CompanionCouponRowDelegate::layoutFor(const QRect &row, const CompanionCouponRowContent &content)
{
    const CompanionStyle &style = CompanionStyle::standard();
    Layout layout;
    layout.card = row.adjusted(0, style.panelOuterSpacing, 0, -style.panelOuterSpacing);
    const QRect inner = layout.card.adjusted(style.panelPadding, style.panelPadding, -style.panelPadding, -style.panelPadding);
    const QFontMetrics amountMetrics(couponAmountFont());
    const int amountWidth = amountMetrics.horizontalAdvance(content.amount);
    // QRect::right() is the last pixel inside, hence the + 1. With inner at x 20 and 300 wide,
    // right() is 319, and an amount 80 wide starts at 240 and ends on 319. The title then gets 240
    // - 8 - 20 = 212.
    layout.amount = QRect(inner.right() + 1 - amountWidth, inner.y(), amountWidth, amountMetrics.height());
    layout.title = couponTextBox(
        inner.x(), inner.y(), layout.amount.x() - kCouponRowAmountGap - inner.x(), couponTitleFont(), content.title);
    // Continues below the taller of title and amount. A bottom of 49 puts the next text at 49 + 1
    // + 10 = 60.
    int y = std::max(layout.title.bottom(), layout.amount.bottom()) + 1 + kCouponRowLineGap;
    layout.minimum = couponTextBox(inner.x(), y, inner.width(), couponBodyFont(), content.minimum);
    y = layout.minimum.bottom() + 1 + kCouponRowLineGap;
    layout.validity = couponTextBox(inner.x(), y, inner.width(), couponSmallFont(), content.validity);
    y = layout.validity.bottom() + 1 + kCouponRowLineGap;
    // Absent rules or reason take neither height nor gap, and their rectangles stay empty. paint()
    // has to test the same conditions.
    if (!content.rules.isEmpty()) {
        layout.rules = couponTextBox(inner.x(), y, inner.width(), couponSmallFont(), content.rules);
        y = layout.rules.bottom() + 1 + kCouponRowLineGap;
    }
    if (content.reason) {
        layout.reason = couponTextBox(inner.x(), y, inner.width(), couponSmallFont(), *content.reason);
        y = layout.reason.bottom() + 1 + kCouponRowLineGap;
    }
    layout.button = QRect(inner.x(), y, inner.width(), couponButtonLook().height);
    // Moves the bottom edge alone, leaving the same padding below the button as at the sides.
    layout.card.setBottom(layout.button.bottom() + style.panelPadding);
    return layout;
}

QSize CompanionCouponRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CompanionSelectableCoupon *coupon = couponAt(index);
    // A row without a coupon collapses to no height, and paint() draws nothing for it.
    if (!coupon)
        return { option.rect.width(), 0 };
    // A view may ask before it has given the row a width; 390 then stands in, so that texts wrap
    // at a plausible width instead of at 1 pixel.
    const int width = option.rect.width() > 0 ? option.rect.width() : 390;
    const Layout layout = layoutFor(QRect(0, 0, width, 10000), m_contentOf(*coupon));
    // The layout began at y 0 with the outer spacing above the card, so the same spacing is added
    // below it. A card bottom of 199 gives 200 plus that spacing.
    return { width, layout.card.bottom() + 1 + CompanionStyle::standard().panelOuterSpacing };
}

void CompanionCouponRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CompanionSelectableCoupon *coupon = couponAt(index);
    if (!coupon)
        return;
    const NuvoColorTokens colors = NuvoColorTokens::light();
    const CompanionCouponRowContent content = m_contentOf(*coupon);
    const Layout layout = layoutFor(option.rect, content);
    // The view uses one painter for its rows, so pen, brush, font and render hints must be
    // restored at the end.
    painter->save();
    CompanionPanel::paintCard(*painter, QRectF(layout.card));
    painter->setRenderHint(QPainter::Antialiasing);
    couponPaintText(*painter, layout.title, content.title, couponTitleFont(), colors.text);
    painter->setFont(couponAmountFont());
    painter->setPen(content.usable() ? colors.accent : colors.muted);
    painter->drawText(layout.amount, Qt::AlignRight | Qt::AlignTop, content.amount);
    couponPaintText(*painter, layout.minimum, content.minimum, couponBodyFont(), colors.text);
    couponPaintText(*painter, layout.validity, content.validity, couponSmallFont(), colors.muted);
    if (!content.rules.isEmpty())
        couponPaintText(*painter, layout.rules, content.rules, couponSmallFont(), colors.muted);
    if (content.reason)
        couponPaintText(*painter, layout.reason, *content.reason, couponSmallFont(), colors.error);
    const CouponRowButtonLook &button = couponButtonLook();
    // The half pixel inset centres the 1 px outline on whole pixels, which keeps its straight
    // edges sharp and inside the button's rectangle.
    const QRectF box = QRectF(layout.button).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(colors.outline, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(box, button.radius, button.radius);
    painter->setFont(button.font);
    painter->setPen(content.usable() ? colors.text : colors.mutedDisabled);
    painter->drawText(layout.button, Qt::AlignCenter, content.button);
    painter->restore();
}

bool CompanionCouponRowDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // A choice is made on release; other events, presses included, keep the base class's handling.
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const CompanionSelectableCoupon *coupon = couponAt(index);
    if (mouse->button() != Qt::LeftButton || !coupon)
        return false;
    const CompanionCouponRowContent content = m_contentOf(*coupon);
    // The button exists just as paint, so its rectangle is worked out again from the row's current
    // place and content. Releases elsewhere on the card, or on a coupon that cannot be used, are
    // left unhandled.
    if (!content.usable() || !layoutFor(option.rect, content).button.contains(mouse->position().toPoint()))
        return false;
    Q_EMIT chosen(content.id);
    return true;
}
