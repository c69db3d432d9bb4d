/*
 * Lays out and paints one message of a thread as sender, bubble and time, stacked from top to
 * bottom. sizeHint() and paint() both read the content from the index and go through layoutFor(),
 * so the height reserved for a row and the positions painted in it come from the same arithmetic.
 * The fonts are shared between measuring and drawing for the same reason, and m_lines both
 * measures and draws the wrapped text.
 */
#include "components/companion/companion_message_row_delegate.h"

#include "components/common/nuvo_wrapped_text.h"
#include "components/companion/companion_style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kMessageBubbleShare = 0.86;
// Half the room between two messages.
constexpr int kMessageRowGap = 7;
// Kept free at the left and right of the row; the bubble's share is taken from what remains.
constexpr int kMessageRowInset = 16;
constexpr int kMessageLineGap = 4;
constexpr int kMessagePadX = 12;
constexpr int kMessagePadY = 9;
constexpr qreal kMessageRadius = 14;
constexpr qreal kMessageTightRadius = 3;

QFont messageFont(int pixelSize, int weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The static font is built at the first call, not at program load, because QFont needs a running
// QGuiApplication. The other two fonts work the same way.
const QFont &messageSenderFont()
{
    static const QFont font = messageFont(12, 500);
    return font;
}

const QFont &messageTextFont()
{
    static const QFont font = messageFont(14, 400);
    return font;
}

const QFont &messageTimeFont()
{
    static const QFont font = messageFont(11, 400);
    return font;
}

// A rounded box with one tight corner at the top on the sender's side.
QPainterPath messageBubblePath(const QRectF &box, bool mine)
{
    QPainterPath path;
    path.addRoundedRect(box, kMessageRadius, kMessageRadius);
    // The small square covers the 14 px rounding at one top corner and puts a 3 px rounding in its
    // place.
    const QRectF corner = mine ? QRectF(box.right() - kMessageRadius, box.top(), kMessageRadius, kMessageRadius)
                               : QRectF(box.left(), box.top(), kMessageRadius, kMessageRadius);
    QPainterPath tight;
    tight.addRoundedRect(corner, kMessageTightRadius, kMessageTightRadius);
    // Uniting the shapes leaves one outline. With both paths merely added, the border would also
    // be stroked along the square's inner edges.
    return path.united(tight);
}

} // namespace

CompanionMessageRowDelegate::CompanionMessageRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_lines(std::make_unique<NuvoWrappedText>())
{
}

// Defined here, where NuvoWrappedText is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
CompanionMessageRowDelegate::~CompanionMessageRowDelegate() = default;

CompanionMessageRowDelegate::Layout CompanionMessageRowDelegate::layoutFor(
    const QRect &full, const CompanionMessageRowContent &content) const
{
    Layout layout;
    const QRect row = full.adjusted(kMessageRowInset, 0, -kMessageRowInset, 0);
    const QFontMetrics senderMetrics(messageSenderFont());
    const QFontMetrics textMetrics(messageTextFont());
    const QFontMetrics timeMetrics(messageTimeFont());
    // Largest text width once the bubble's padding is taken off. For a full width of 400 the row
    // has 368, the share is 316 and 292 remain for the text. The minimum of 1 covers rows too
    // narrow to hold the padding.
    const int available = qMax(1, int(row.width() * kMessageBubbleShare) - 2 * kMessagePadX);
    // The text takes the width it needs up to the bubble's share of the row, and the height its lines need there.
    const QSize text = m_lines->size(messageTextFont(), content.text, available);
    const int textWidth = qMax(1, qMin(available, text.width()));
    // An empty message still gets a bubble one line high.
    const int textHeight = qMax(textMetrics.height(), text.height());
    const auto placed = [&row, &content](int width, int top, int height) {
        // QRect::right() is left + width - 1, hence the + 1 to end flush with the row. With a row
        // from 16 to 383, an own bubble 124 wide starts at 260.
        return content.mine ? QRect(row.right() + 1 - width, top, width, height) : QRect(row.left(), top, width, height);
    };
    int top = row.top() + kMessageRowGap;
    // The width is the measured name plus 2 px of slack, capped at the row; paint() elides a name
    // that the cap cuts short.
    layout.sender = placed(qMin(row.width(), senderMetrics.horizontalAdvance(content.sender) + 2), top, senderMetrics.height());
    top += layout.sender.height() + kMessageLineGap;
    layout.bubble = placed(textWidth + 2 * kMessagePadX, top, textHeight + 2 * kMessagePadY);
    layout.text = layout.bubble.adjusted(kMessagePadX, kMessagePadY, -kMessagePadX, -kMessagePadY);
    top += layout.bubble.height() + kMessageLineGap;
    layout.time = placed(qMin(row.width(), timeMetrics.horizontalAdvance(content.time) + 2), top, timeMetrics.height());
    top += layout.time.height() + kMessageRowGap;
    // Relative to the top of the given rectangle, so sizeHint() can measure at y = 0. The fixed
    // parts add up to 40: two gaps of 7, two of 4 and 18 of padding, plus the heights of sender,
    // text and time.
    layout.height = top - full.top();
    return layout;
}

QSize CompanionMessageRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The list's status rows (loading, the end) paint nothing in a thread shown a page at a time.
    const QVariant data = index.data(ContentRole);
    if (!data.isValid())
        return { option.rect.width(), 2 * kMessageRowGap };
    const auto content = data.value<CompanionMessageRowContent>();
    // A rectangle of height 0 is enough, since layoutFor() reads its position and width but not
    // its height.
    return { option.rect.width(), layoutFor(QRect(0, 0, option.rect.width(), 0), content).height };
}

void CompanionMessageRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant data = index.data(ContentRole);
    if (!data.isValid())
        return;
    const auto content = data.value<CompanionMessageRowContent>();
    const CompanionStyle &style = CompanionStyle::standard();
    const Layout layout = layoutFor(option.rect, content);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(messageSenderFont());
    painter->setPen(style.cardLine.color);
    painter->drawText(layout.sender, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetrics(messageSenderFont()).elidedText(content.sender, Qt::ElideRight, layout.sender.width()));
    // The half-pixel inset centres the 1 px border on whole pixels, which keeps it sharp and
    // inside the bubble's rectangle.
    const QPainterPath bubble = messageBubblePath(QRectF(layout.bubble).adjusted(0.5, 0.5, -0.5, -0.5), content.mine);
    if (content.mine) {
        painter->fillPath(bubble, style.accent.darker(125));
    } else {
        painter->fillPath(bubble, Qt::white);
        painter->setPen(QPen(style.surfaceBorder, 1));
        painter->drawPath(bubble);
    }
    painter->setFont(messageTextFont());
    painter->setPen(content.mine ? QColor(Qt::white) : style.cardTitle.color);
    m_lines->draw(painter, layout.text, content.text);
    painter->setFont(messageTimeFont());
    painter->setPen(style.cardLine.color);
    painter->drawText(layout.time, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, content.time);
    painter->restore();
}
