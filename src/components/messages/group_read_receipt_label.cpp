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

std::optional<QString> GroupReadReceiptLabel::textFor(const ImMessage &message, const GroupReadState *readState)
{
    if (!appliesTo(message) || !readState)
        return std::nullopt;
    const auto found = readState->state().constFind(message.id);
    if (found == readState->state().constEnd() || found->groupId != message.conversationKey.targetId
        || found->readCount < 0 || found->unreadCount < 0)
        return std::nullopt;
    return QString::number(found->readCount) + QStringLiteral("人已读");
}

QString GroupReadReceiptLabel::text() const
{
    return m_text->text();
}

void GroupReadReceiptLabel::refresh()
{
    const std::optional<QString> text = textFor(m_message, m_readState);
    if (!text) {
        m_text->clear();
        setHidden(true);
        return;
    }
    const GroupReadReceiptStyle &style = GroupReadReceiptStyle::standard();
    const bool allRead = m_readState->state().value(m_message.id).unreadCount == 0;
    NuvoTextStyle look = style.label;
    look.color = allRead ? style.allRead : style.partlyRead;
    m_text->setStyleSheet(look.styleSheet());
    m_text->setProperty("allRead", allRead);
    m_text->setText(*text);
    setHidden(false);
    updateGeometry();
}

QSize GroupReadReceiptLabel::sizeHint() const
{
    return isHidden() ? QSize(0, 0) : QWidget::sizeHint();
}

QSize GroupReadReceiptLabel::minimumSizeHint() const
{
    return isHidden() ? QSize(0, 0) : QWidget::minimumSizeHint();
}

void GroupReadReceiptLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
    QWidget::mouseReleaseEvent(event);
}
