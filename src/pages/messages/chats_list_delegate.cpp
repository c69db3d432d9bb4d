/*
 * Paints the rows of the chats list straight onto the view: the two notice rows, the
 * conversations, and the loading, error and empty states. rowHeight is the common measure:
 * sizeHint, the static rectangle helpers and paint all start from it, so a change there moves them
 * together. paint asks the model for the kind of row and passes a rectangle of that height to one
 * of the paint methods. Swipe state and avatar images are looked up again on each paint and not
 * stored per row.
 */
#include "pages/messages/chats_list_delegate.h"

#include "components/chat/group_composite_avatar.h"
#include "components/common/nuvo_icons.h"
#include "components/messages/conversation_delete_swipe.h"
#include "components/messages/message_timeline_images.h"
#include "pages/messages/messages_page_style.h"
#include "viewmodels/messages/messages_page_texts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

using Kind = ChatsListModel::Kind;

// The size handed over with each single-chat image request. It is fixed, so it does not depend on
// the avatar size of the style.
constexpr QSize kChatsAvatarDecode(256, 256);

// Scales the image to cover the rectangle and centres it, cutting nothing itself: 200 by 100 in a
// 48 square becomes 96 by 48 and sticks out 24 on the left and right. The caller must set a clip
// first, as paintAvatar does.
void chatsDrawCover(QPainter &painter, const QRectF &rect, const QImage &image)
{
    const QSizeF scaled = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF(rect.center().x() - scaled.width() / 2, rect.center().y() - scaled.height() / 2,
                          scaled.width(), scaled.height()),
        image);
}

// Draws one line, shortened with an ellipsis when it is wider than the rectangle. The painter's
// font and pen stay changed afterwards, so later drawing has to set its own.
void chatsDrawText(QPainter &painter, const NuvoTextStyle &style, const QRect &rect, const QString &text,
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(style.font);
    painter.setPen(style.color);
    const QString elided = QFontMetrics(style.font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine, elided);
}

// A red pill with the count text, its top-right corner at the given point.
void chatsDrawBadge(QPainter &painter, const QPoint &topRight, const QString &text)
{
    // Empty text means no badge, so callers can pass the count text without testing it.
    if (text.isEmpty())
        return;
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    const QFontMetrics metrics(s.badgeText.font);
    // The width is at least the height, which makes short counts a circle. With a height of 18,
    // text 7 wide needs 16 and gets 18, while text 21 wide gets 30.
    const int width = std::max(s.badgeHeight, metrics.horizontalAdvance(text) + s.badgeHeight / 2);
    const QRectF pill(topRight.x() - width, topRight.y(), width, s.badgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.badge);
    painter.drawRoundedRect(pill, s.badgeHeight / 2.0, s.badgeHeight / 2.0);
    painter.setFont(s.badgeText.font);
    painter.setPen(s.badgeText.color);
    painter.drawText(pill, Qt::AlignCenter, text);
}

void chatsDrawDivider(QPainter &painter, const QRect &rect, bool top)
{
    // QRect::bottom() is the last row of pixels inside the rectangle, so the line stays within the
    // row: top 0 and height 72 give y 71.
    const int y = top ? rect.top() : rect.bottom();
    painter.fillRect(QRect(rect.left(), y, rect.width(), 1), MessagesPageStyle::standard().divider);
}

} // namespace

// images may be null; paintAvatar then works with empty images and draws the fallback.
ChatsListDelegate::ChatsListDelegate(MessageTimelineImages *images, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_images(images)
{
}

// Gives the height of a row's painted part. The extra space under the last row is added by
// sizeHint alone and is not included here.
int ChatsListDelegate::rowHeight(ChatsListModel::Kind kind)
{
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    switch (kind) {
    case Kind::announcement:
    case Kind::system:
        return s.rowMinHeight + 2 * s.lineGap;
    case Kind::loading:
        // Must match the layout in paintLoading, which uses rowHorizontal as its top inset too.
        // With 3 rows, avatars of 48, gaps of 16 and an inset of 16 this is 32 + 144 + 32 = 208.
        return 2 * s.rowHorizontal + s.placeholderRows * s.avatarSize + (s.placeholderRows - 1) * s.placeholderGap;
    case Kind::error:
    case Kind::empty:
    case Kind::searchEmpty:
        return s.stateHeight;
    case Kind::conversation:
        break;
    }
    // Reached by conversations: the avatar with its vertical padding sets the height unless the
    // minimum is larger. An avatar of 48 with 12 on both sides gives 72.
    return std::max(s.rowMinHeight, s.avatarSize + 2 * s.rowVertical);
}

QSize ChatsListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto kind = Kind(index.data(ChatsListModel::KindRole).toInt());
    int height = rowHeight(kind);
    // The last row, whatever its kind, is made taller to leave free space at the end of the list.
    // paint cuts the rectangle back to rowHeight, so that space stays unpainted.
    if (index.row() == index.model()->rowCount() - 1)
        height += MessagesPageStyle::standard().listBottomSpace;
    return { option.rect.width(), height };
}

// Centres the avatar in the conversation height and not in row.height(), so it does not slip down
// in the last row, which is taller. With a height of 72 and an avatar of 48 it starts 12 below the
// top.
QRect ChatsListDelegate::avatarRect(const QRect &row)
{
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    const int height = rowHeight(Kind::conversation);
    return { row.left() + s.rowHorizontal, row.top() + (height - s.avatarSize) / 2, s.avatarSize, s.avatarSize };
}

QRect ChatsListDelegate::deleteActionRect(const QRect &row)
{
    const int width = int(ConversationDeleteSwipe::kActionWidth);
    // QRect::right() is one less than left plus width, hence the 1: a row from 0 with width 360
    // and an action of 72 starts the action at 288. The height again leaves out the last row's
    // extra space.
    return { row.right() + 1 - width, row.top(), width, rowHeight(Kind::conversation) };
}

// The button is as wide as its label plus padding, and its lower edge is 24 above the end of the
// state height. With heights of 260 and 36 it starts 200 below the top. paintState draws it from
// this same rectangle.
QRect ChatsListDelegate::retryButtonRect(const QRect &row)
{
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    const int width = QFontMetrics(s.retryText.font).horizontalAdvance(MessagesPageTexts::kReconnect) + 2 * s.retryPadding;
    return { row.center().x() - width / 2, row.top() + s.stateHeight - s.retryHeight - 24, width, s.retryHeight };
}

void ChatsListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Row contents come through the model's own methods and not only through roles, so another
    // model type, such as a proxy in between, paints nothing.
    const auto *model = qobject_cast<const ChatsListModel *>(index.model());
    if (!model)
        return;
    // The paint methods change clip, translation, font and pen. This save and the restore at the
    // end keep those changes from reaching the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const Kind kind = model->kindAt(index.row());
    QRect rect = option.rect;
    rect.setHeight(rowHeight(kind));
    switch (kind) {
    case Kind::announcement:
    case Kind::system:
        paintNotice(*painter, rect, index);
        break;
    case Kind::loading:
        paintLoading(*painter, rect);
        break;
    case Kind::error:
    case Kind::empty:
    case Kind::searchEmpty:
        paintState(*painter, rect, kind, model->errorText());
        break;
    case Kind::conversation:
        // A null row is skipped and leaves its area blank.
        if (const ConversationRowContent *row = model->conversationAt(index.row()))
            paintConversation(*painter, rect, *row, *model, index);
        break;
    }
    painter->restore();
}

void ChatsListDelegate::paintNotice(QPainter &painter, const QRect &rect, const QModelIndex &index) const
{
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    // The position decides between the two notices, not the kind, so the model has to keep the
    // announcement in row 0.
    const bool announcement = index.row() == 0;
    painter.fillRect(rect, s.noticeBackground);
    // Only the first notice has a line on top. The second one sits under the first one's bottom
    // line, and a top line of its own would double it.
    if (announcement)
        chatsDrawDivider(painter, rect, true);
    chatsDrawDivider(painter, rect, false);
    const QRect circle(rect.left() + s.rowHorizontal, rect.center().y() - s.avatarSize / 2, s.avatarSize, s.avatarSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.noticeIconCircle);
    painter.drawEllipse(circle);
    // center() rounds down for an even size, and the 1 makes up for it: in a circle 48 wide
    // starting at 0 the centre is 23, so an icon of 24 starts at 12 and leaves 12 on both sides.
    const QRect icon(circle.center().x() - s.noticeIconSize / 2 + 1, circle.center().y() - s.noticeIconSize / 2 + 1,
        s.noticeIconSize, s.noticeIconSize);
    NuvoIcons::paint(painter, announcement ? NuvoIconShape::Bell : NuvoIconShape::Gear, icon, s.noticeIcon);

    const int chevronSize = 16;
    const QRect chevron(rect.right() - s.rowHorizontal - chevronSize, rect.center().y() - chevronSize / 2, chevronSize,
        chevronSize);
    NuvoIcons::paint(painter, NuvoIconShape::ChevronRight, chevron, s.chevron);
    // textRight is the limit for both text lines. It starts left of the chevron and moves further
    // left if a badge is drawn.
    int textRight = chevron.left() - s.lineGap * 2;
    const QVariant unread = index.data(ChatsListModel::UnreadRole);
    // An invalid value means the model has no count for this row, which gives no badge, as does an
    // empty badge text.
    const QString badge = unread.isValid() ? ConversationRowRules::badgeText(unread.toLongLong()) : QString();
    if (!badge.isEmpty()) {
        const int top = rect.center().y() - s.badgeHeight / 2;
        chatsDrawBadge(painter, QPoint(textRight, top), badge);
        // Reserves the text width plus a full badge height, which is never less than the pill
        // drawn: for text 7 wide and a height of 18 the pill takes 18 and 25 is set aside, plus
        // the gap.
        textRight -= QFontMetrics(s.badgeText.font).horizontalAdvance(badge) + s.badgeHeight + s.lineGap * 2;
    }
    const int left = circle.right() + 1 + s.avatarGap;
    const int titleHeight = QFontMetrics(s.noticeTitle.font).height();
    const int subtitleHeight = QFontMetrics(s.noticeSubtitle.font).height();
    // Centres title, gap and subtitle as one block: heights of 20, 4 and 16 start 20 above the
    // middle.
    const int top = rect.center().y() - (titleHeight + s.lineGap + subtitleHeight) / 2;
    chatsDrawText(painter, s.noticeTitle, QRect(left, top, textRight - left, titleHeight),
        announcement ? MessagesPageTexts::kAnnouncementsTitle : MessagesPageTexts::kSystemTitle);
    chatsDrawText(painter, s.noticeSubtitle,
        QRect(left, top + titleHeight + s.lineGap, textRight - left, subtitleHeight),
        announcement ? MessagesPageTexts::kAnnouncementsSubtitle : MessagesPageTexts::kSystemSubtitle);
}

// Paints from back to front: the delete action in its fixed place, then the row's background and
// contents moved by the swipe. Only a row that has moved aside shows the action beneath.
void ChatsListDelegate::paintConversation(QPainter &painter, const QRect &rect, const ConversationRowContent &row,
    const ChatsListModel &model, const QModelIndex &index) const
{
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    const ImConversation &conversation = row.conversation;
    const bool pinned = conversation.isPinned;
    const bool group = conversation.key.kind == ImConversationKind::Group;
    const qreal radius = pinned ? s.pinnedRadius : 0;
    // Both the lookup function and its answer may be empty; the row is then drawn in its resting
    // place.
    const ConversationDeleteSwipe *swipe = m_swipes ? m_swipes(conversation.key.value()) : nullptr;
    const qreal offset = swipe ? swipe->shownOffset() : 0;
    const bool deleting = swipe && swipe->isDeleting();

    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect), radius, radius);
    // Set before the translation, so the clip stays on the row's own area while the contents
    // slide, and a pinned row keeps its round corners around the delete action too.
    painter.setClipPath(clip);
    // A negative offset means the row has moved left and uncovers the action. At rest the action
    // is left out, since the background would cover it.
    if (offset < 0 || deleting) {
        const QRect action = deleteActionRect(rect);
        painter.fillRect(action, s.deleteAction);
        if (deleting) {
            const QRectF spinner(action.center().x() - s.deleteSpinnerSize / 2.0,
                action.center().y() - s.deleteSpinnerSize / 2.0, s.deleteSpinnerSize, s.deleteSpinnerSize);
            QPen pen(s.onDeleteAction, 2.5);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // Qt counts arcs in sixteenths of a degree, with negative spans going clockwise. This
            // starts at the top and runs three quarters round, ending at the left.
            painter.drawArc(spinner, 90 * 16, -270 * 16);
        } else {
            const int textHeight = QFontMetrics(s.deleteText.font).height();
            // Centres icon and label as one block: an icon of 20, the gap of 2 and text of 14 make
            // 36, starting 18 above the middle.
            const int top = action.center().y() - (s.deleteIconSize + 2 + textHeight) / 2;
            NuvoIcons::paint(painter, NuvoIconShape::Trash,
                QRect(action.center().x() - s.deleteIconSize / 2, top, s.deleteIconSize, s.deleteIconSize),
                s.onDeleteAction);
            painter.setFont(s.deleteText.font);
            painter.setPen(s.deleteText.color);
            painter.drawText(QRect(action.left(), top + s.deleteIconSize + 2, action.width(), textHeight),
                Qt::AlignCenter, MessagesPageTexts::kDelete);
        }
    }
    // Everything drawn from here on moves with the swipe, so anything that must stay still has to
    // be drawn before this line.
    painter.translate(offset, 0);
    const QColor background = pinned ? (group ? s.pinnedGroup : s.pinnedC2c) : s.rowBackground;
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect), radius, radius);
    // The line starts at the horizontal inset and runs to the right edge. Pinned rows have their
    // own coloured shape and get none.
    if (!pinned)
        chatsDrawDivider(painter, QRect(rect.left() + s.rowHorizontal, rect.top(), rect.width() - s.rowHorizontal,
                                      rect.height()),
            false);

    const QRect avatar = avatarRect(rect);
    paintAvatar(painter, avatar, row);
    // The badge sticks out past the avatar's corner, so it has to be drawn after the avatar and
    // outside its clip. With a shift of 4 and an avatar from 16 to 63, the pill ends at 68.
    chatsDrawBadge(painter, QPoint(avatar.right() + 1 + s.badgeShift, avatar.top() - s.badgeShift),
        ConversationRowRules::badgeText(conversation.unreadCount));

    const int left = avatar.right() + 1 + s.avatarGap;
    const int right = rect.right() - s.rowHorizontal;
    const QString time = index.data(ChatsListModel::TimeRole).toString();
    const int timeWidth = time.isEmpty() ? 0 : QFontMetrics(s.time.font).horizontalAdvance(time);
    const int titleHeight = QFontMetrics(s.title.font).height();
    const int lineHeight = QFontMetrics(s.secondLine.font).height();
    const int top = rect.top() + (rect.height() - (titleHeight + s.lineGap + lineHeight)) / 2;
    // The title gives way to the time: between 76 and 344, with a time 40 wide and a gap of 4, the
    // title gets 268 - 40 - 8 = 220 and is shortened beyond that.
    chatsDrawText(painter, s.title, QRect(left, top, right - left - timeWidth - 2 * s.lineGap, titleHeight), row.title);
    if (!time.isEmpty())
        chatsDrawText(painter, s.time, QRect(right - timeWidth, top, timeWidth, titleHeight), time,
            Qt::AlignRight | Qt::AlignVCenter);
    int lineLeft = left;
    const QRect lineRect(left, top + titleHeight + s.lineGap, right - left, lineHeight);
    // The mention mark comes first and pushes the preview to the right, so a long preview is
    // shortened and the mark stays whole.
    if (conversation.hasUnreadMention) {
        const int width = QFontMetrics(s.mention.font).horizontalAdvance(MessagesPageTexts::kMention);
        chatsDrawText(painter, s.mention, QRect(lineLeft, lineRect.top(), width, lineHeight), MessagesPageTexts::kMention);
        lineLeft += width + s.lineGap;
    }
    // simplified() turns line breaks and runs of spaces into single spaces, so a message of
    // several lines reads as one: "a", two line breaks and "b" become "a b".
    chatsDrawText(painter, s.secondLine, QRect(lineLeft, lineRect.top(), right - lineLeft, lineHeight),
        ConversationRowRules::secondLineText(conversation).simplified());
    Q_UNUSED(model);
}

void ChatsListDelegate::paintAvatar(QPainter &painter, const QRect &rect, const ConversationRowContent &row) const
{
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    // Has its own save and restore because the avatar's clip must end here; the badge drawn next
    // would lose the part outside the avatar.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect), s.avatarRadius, s.avatarRadius);
    // Intersecting keeps the row's clip in force, so a row being swiped does not paint its avatar
    // outside the row.
    painter.setClipPath(clip, Qt::IntersectClip);
    MessageTimelineImages *images = m_images;
    const auto source = [images](const QString &address, QSize size) {
        return images ? images->remote(address, size) : QImage();
    };
    // Groups go through the composite painter, which gets the member avatars, both image addresses
    // and the same source function to fetch what it needs.
    if (row.conversation.key.kind == ImConversationKind::Group) {
        GroupCompositeAvatar::paint(painter, QRectF(rect),
            GroupCompositeAvatar::Content { row.memberAvatars, row.groupImageUrl, row.fallbackImageUrl }, source,
            m_names);
    } else {
        // No address means no request. A null image, whether there is no address or nothing to
        // show for it, leads to the coloured square with a character taken from the title.
        const QImage image = row.imageUrl.isEmpty() ? QImage() : source(row.imageUrl, kChatsAvatarDecode);
        if (!image.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            chatsDrawCover(painter, QRectF(rect), image);
        } else {
            painter.fillRect(rect, s.fallbackFill);
            painter.setFont(s.fallbackLetter.font);
            painter.setPen(s.fallbackLetter.color);
            painter.drawText(rect, Qt::AlignCenter, ConversationRowRules::fallbackCharacter(row.title));
        }
    }
    painter.restore();
}

void ChatsListDelegate::paintLoading(QPainter &painter, const QRect &rect) const
{
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.placeholder);
    int top = rect.top() + s.rowHorizontal;
    const int left = rect.left() + s.rowHorizontal;
    // The two bars take shares of the width left beside the avatar. In a row of 360 with insets of
    // 16, an avatar of 48 and a gap of 12 that is 268, giving bars of about 113 and 198.
    const int remaining = rect.width() - 2 * s.rowHorizontal - s.avatarSize - s.avatarGap;
    for (int i = 0; i < s.placeholderRows; ++i) {
        painter.drawRoundedRect(QRectF(left, top, s.avatarSize, s.avatarSize), s.avatarRadius, s.avatarRadius);
        const int barLeft = left + s.avatarSize + s.avatarGap;
        // Centres both bars on the avatar: 14 + 8 + 12 = 34 for a bar gap of 8, so beside an
        // avatar of 48 they start 7 below its top.
        const int barsTop = top + (s.avatarSize - (14 + s.placeholderBarGap + 12)) / 2;
        painter.drawRoundedRect(QRectF(barLeft, barsTop, remaining * 0.42, 14), 4, 4);
        painter.drawRoundedRect(QRectF(barLeft, barsTop + 14 + s.placeholderBarGap, remaining * 0.74, 12), 4, 4);
        top += s.avatarSize + s.placeholderGap;
    }
}

void ChatsListDelegate::paintState(
    QPainter &painter, const QRect &rect, ChatsListModel::Kind kind, const QString &errorText) const
{
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    const NuvoIconShape shape = kind == Kind::error ? NuvoIconShape::CloudOff
        : kind == Kind::searchEmpty                 ? NuvoIconShape::Search
                                                    : NuvoIconShape::ChatBubble;
    int top = rect.top() + 28;
    NuvoIcons::paint(painter, shape, QRect(rect.center().x() - s.stateIconSize / 2, top, s.stateIconSize, s.stateIconSize),
        s.stateIcon);
    top += s.stateIconSize + 12;
    // Only the left edge and width of this box are used; each text below sets its own height.
    const QRect textBox(rect.left() + 32, top, rect.width() - 64, rect.height());
    if (kind == Kind::error) {
        painter.setFont(s.stateText.font);
        painter.setPen(s.stateText.color);
        painter.drawText(QRect(textBox.left(), top, textBox.width(), 44), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
            errorText);
        // The button's place comes from the state height and not from the message, so a longer
        // message does not move it.
        const QRect button = retryButtonRect(rect);
        painter.setPen(QPen(s.retryBorder, 1));
        painter.setBrush(Qt::NoBrush);
        // Moving the edges in by half a pixel puts the one pixel pen on pixel centres, which keeps
        // the straight edges sharp and inside the button's rectangle.
        painter.drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), s.retryHeight / 2.0, s.retryHeight / 2.0);
        painter.setFont(s.retryText.font);
        painter.setPen(s.retryText.color);
        painter.drawText(button, Qt::AlignCenter, MessagesPageTexts::kReconnect);
        return;
    }
    // Past the error case only the two empty states are left, and they differ in icon and wording
    // but share this layout.
    const bool search = kind == Kind::searchEmpty;
    const int titleHeight = QFontMetrics(s.stateTitle.font).height();
    chatsDrawText(painter, s.stateTitle, QRect(textBox.left(), top, textBox.width(), titleHeight),
        search ? MessagesPageTexts::kSearchEmptyTitle : MessagesPageTexts::kEmptyTitle, Qt::AlignCenter);
    painter.setFont(s.stateText.font);
    painter.setPen(s.stateText.color);
    painter.drawText(QRect(textBox.left(), top + titleHeight + 8, textBox.width(), 48),
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
        search ? MessagesPageTexts::kSearchEmptyText : MessagesPageTexts::kEmptyText);
}
