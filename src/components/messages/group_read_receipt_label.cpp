/*
 * Turns a message and its group read receipt into a text and colour, and shows them in a small
 * clickable widget. Both the static helpers and the widget go through lookFor, so they agree on
 * when nothing is shown. The widget keeps its own copy of the message and looks the receipt up by
 * message id each time the shared read state changes. Without a look it hides and takes up no
 * space.
 */
#include "components/messages/group_read_receipt_label.h"

#include "components/common/nuvo_label.h"
#include "components/messages/group_read_receipt_style.h"
#include "viewmodels/messages/group_read_state.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>

GroupReadReceiptLabel::GroupReadReceiptLabel(
    ImMessage message, GroupReadState *readState, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_message(std::move(message))
    , m_readState(readState)
    , m_onTap(std::move(onTap))
{
    const GroupReadReceiptStyle &style = GroupReadReceiptStyle::standard();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, style.labelTopGap, 0, 0);
    layout->setSpacing(0);
    m_text = new NuvoLabel(this);
    m_text->setObjectName(QStringLiteral("group_message_read_") + m_message.id);
    m_text->setFont(style.label.font);
    layout->addWidget(m_text);
    setCursor(Qt::PointingHandCursor);
    // A message that cannot carry the label is not subscribed; the refresh below hides the label,
    // and nothing brings it back.
    if (appliesTo(m_message) && m_readState)
        connect(m_readState, &StateHolderBase::stateChanged, this, &GroupReadReceiptLabel::refresh);
    refresh();
}

bool GroupReadReceiptLabel::appliesTo(const ImMessage &message)
{
    return message.isMine && message.needsReadReceipt && message.conversationKey.kind == ImConversationKind::Group
        && message.deliveryState == ImMessageDeliveryState::Sent && message.visibility == ImMessageVisibility::Normal
        && message.isOrdinaryRecallableKind();
}

std::optional<GroupReadReceiptLabel::Look> GroupReadReceiptLabel::lookFor(
    const ImMessage &message, const ImGroupReadReceipt *receipt)
{
    // The receipt must belong to the message's own group, and a negative count rejects it. With 3
    // read and 0 unread the text is "3人已读" and allRead is true; with 0 read and 5 unread it is
    // "0人已读" in the partly-read colour.
    if (!appliesTo(message) || !receipt || receipt->groupId != message.conversationKey.targetId
        || receipt->readCount < 0 || receipt->unreadCount < 0)
        return std::nullopt;
    const GroupReadReceiptStyle &style = GroupReadReceiptStyle::standard();
    Look look;
    look.text = QString::number(receipt->readCount) + QStringLiteral("人已读");
    look.allRead = receipt->unreadCount == 0;
    look.color = look.allRead ? style.allRead : style.partlyRead;
    return look;
}

namespace {

std::optional<GroupReadReceiptLabel::Look> groupReadLabelLook(const ImMessage &message, const GroupReadState *readState)
{
    if (!readState)
        return std::nullopt;
    const auto found = readState->state().constFind(message.id);
    // A message without an entry becomes a null receipt, which lookFor turns into no look.
    return GroupReadReceiptLabel::lookFor(message, found == readState->state().constEnd() ? nullptr : &*found);
}

} // namespace

std::optional<QString> GroupReadReceiptLabel::textFor(const ImMessage &message, const GroupReadState *readState)
{
    const std::optional<Look> look = groupReadLabelLook(message, readState);
    return look ? std::optional(look->text) : std::nullopt;
}

QString GroupReadReceiptLabel::text() const
{
    return m_text->text();
}

void GroupReadReceiptLabel::refresh()
{
    const std::optional<Look> look = groupReadLabelLook(m_message, m_readState);
    if (!look) {
        // Clearing keeps text() empty while the label is hidden.
        m_text->clear();
        setHidden(true);
        return;
    }
    NuvoTextStyle textStyle = GroupReadReceiptStyle::standard().label;
    textStyle.color = look->color;
    m_text->setStyleSheet(textStyle.styleSheet());
    m_text->setProperty("allRead", look->allRead);
    m_text->setText(look->text);
    setHidden(false);
    updateGeometry();
}

QSize GroupReadReceiptLabel::sizeHint() const
{
    // isHidden() reports only the label's own state, so the size stays real while just a parent is
    // not shown yet.
    return isHidden() ? QSize(0, 0) : QWidget::sizeHint();
}

QSize GroupReadReceiptLabel::minimumSizeHint() const
{
    return isHidden() ? QSize(0, 0) : QWidget::minimumSizeHint();
}

void GroupReadReceiptLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must still be inside the label, so dragging off it cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
    QWidget::mouseReleaseEvent(event);
}
