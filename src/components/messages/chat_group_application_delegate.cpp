/*
 * Paints an application to join a group as a list row, with the texts on the left and a reject and
 * an approve button on the right. The row's height comes from sizeHint(), which adds up the same
 * text blocks that paint() later stacks, so a line added to one must be added to the other. Both
 * wrap the message at textWidth(), and the button boxes come from approveRect() and rejectRect().
 */
#include "components/messages/chat_group_application_delegate.h"

#include "components/common/nuvo_wrapped_text.h"
#include "components/messages/chat_group_application_row_model.h"
#include "components/messages/chat_group_screen_style.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr QStringView kReject = u"拒绝";
constexpr QStringView kApprove = u"通过";

// The padding counts once on each side of the text, so a button follows its caption and font.
int buttonWidth(const QString &text)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    return QFontMetrics(s.smallButton.font).horizontalAdvance(text) + 2 * s.smallButtonPadding;
}

// The width left to the texts beside the two buttons.
int textWidth(int rowWidth)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    // One gap separates the buttons and two lie between the texts and the reject button. With
    // buttons of 52 and a gap of 12, a row of 360 leaves 360 - 104 - 36 = 220. A row too narrow
    // gives 0, never a negative width.
    return qMax(0, rowWidth - buttonWidth(kReject.toString()) - buttonWidth(kApprove.toString()) - 3 * s.rowGap);
}

int messageHeight(const QString &message, int width)
{
    // An absent message must add nothing to the row, not the height of an empty line.
    if (message.isEmpty())
        return 0;
    return NuvoWrappedText::measure(ChatGroupScreenStyle::standard().mutedText.font, message, width).height();
}

void paintButton(QPainter *painter, const QRect &box, const QString &text, bool filled)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    const qreal radius = box.height() / 2.0;
    if (filled) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(s.accent);
    } else {
        painter->setPen(QPen(s.accent, 1));
        painter->setBrush(s.card);
    }
    // The half pixel inset keeps the one pixel outline sharp and within the box; the filled button
    // uses it too, so both have the same size.
    painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter->setFont(s.smallButton.font);
    painter->setPen(filled ? s.card : s.accent);
    painter->drawText(box, Qt::AlignCenter, text);
}

} // namespace

QRect ChatGroupApplicationDelegate::approveRect(const QRect &row)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    const int width = buttonWidth(kApprove.toString());
    // right() and center() count inclusive pixels, hence both + 1. In a row 64 high starting at 0
    // the centre is 31, so a button of 32 starts at 31 - 16 + 1 = 16 and leaves 16 below.
    return { row.right() + 1 - width, row.center().y() - s.smallButtonHeight / 2 + 1, width, s.smallButtonHeight };
}

QRect ChatGroupApplicationDelegate::rejectRect(const QRect &row)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    // Placed from the approve button leftwards, so a wider approve caption moves it along. paint()
    // draws in these same boxes, so a hit test that uses them matches the picture.
    const QRect approve = approveRect(row);
    const int width = buttonWidth(kReject.toString());
    return { approve.left() - s.rowGap - width, approve.top(), width, s.smallButtonHeight };
}

QSize ChatGroupApplicationDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    int height = QFontMetrics(s.memberName.font).height();
    if (index.data(ChatGroupApplicationRowModel::MemberInviteRole).toBool())
        height += QFontMetrics(s.memberMeta.font).height();
    height += messageHeight(
        index.data(ChatGroupApplicationRowModel::MessageRole).toString(), textWidth(option.rect.width()));
    // The row is never lower than a button, even with only a name, and has a gap above and below.
    return { option.rect.width(), qMax(height, s.smallButtonHeight) + 2 * s.rowGap };
}

void ChatGroupApplicationDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    const QRect box = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(box, s.card);

    const int width = textWidth(box.width());
    const QFontMetrics nameMetrics(s.memberName.font);
    const QFontMetrics metaMetrics(s.memberMeta.font);
    const bool invite = index.data(ChatGroupApplicationRowModel::MemberInviteRole).toBool();
    const QString message = index.data(ChatGroupApplicationRowModel::MessageRole).toString();
    // This sum has to match sizeHint(): if it is larger, the centred block runs over the edges of
    // the row.
    const int texts = nameMetrics.height() + (invite ? metaMetrics.height() : 0) + messageHeight(message, width);
    // Centres the texts as one block. With 40 of text in a row 64 high starting at 0, top is 31 -
    // 20 + 1 = 12, leaving 12 below as well.
    int top = box.center().y() - texts / 2 + 1;
    painter->setFont(s.memberName.font);
    painter->setPen(s.memberName.color);
    painter->drawText(QRect(box.left(), top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(index.data(ChatGroupApplicationRowModel::NameRole).toString(), Qt::ElideRight, width));
    top += nameMetrics.height();
    if (invite) {
        painter->setFont(s.memberMeta.font);
        painter->setPen(s.memberMeta.color);
        painter->drawText(QRect(box.left(), top, width, metaMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            metaMetrics.elidedText(QStringLiteral("群成员邀请 · 待群主或群管审核"), Qt::ElideRight, width));
        top += metaMetrics.height();
    }
    // Drawn last, at whatever top the name and the optional invitation line have left, and wrapped
    // at the width it was measured with.
    if (!message.isEmpty()) {
        painter->setFont(s.mutedText.font);
        painter->setPen(s.mutedText.color);
        NuvoWrappedText::paint(painter, QRect(box.left(), top, width, messageHeight(message, width)), message);
    }
    paintButton(painter, rejectRect(box), kReject.toString(), false);
    paintButton(painter, approveRect(box), kApprove.toString(), true);
    // Gives the view its painter back with the pen, brush, font and antialiasing it had before
    // this row.
    painter->restore();
}
