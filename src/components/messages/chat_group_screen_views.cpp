/*
 * Supplies the small building blocks of the group screens, with sizes, fonts and colours taken
 * from ChatGroupScreenStyle or from a text style the caller passes in. The card and the avatar
 * read the style again on each paint, while the label functions fix font and colour once, when the
 * label is made. Callers fill a card through its column(). Label text is set as plain text, so
 * markup in a group's or member's name shows as typed.
 */
#include "components/messages/chat_group_screen_views.h"

#include "components/common/nuvo_label.h"
#include "components/common/painted_avatars.h"
#include "components/messages/chat_group_screen_style.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

ChatGroupCard::ChatGroupCard(const QString &title, QWidget *parent)
    : QFrame(parent)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    setObjectName(QStringLiteral("chat_group_card"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(s.cardPadding, s.cardPadding, s.cardPadding, s.cardPadding);
    m_column->setSpacing(s.rowGap);
    // The title takes the column's first place, so what callers add through column() lands below
    // it; an empty title leaves neither a label nor a gap.
    if (!title.isEmpty())
        m_column->addWidget(chatGroupLabel(title, s.cardTitle, this));
}

void ChatGroupCard::paintEvent(QPaintEvent *event)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.card);
    painter.drawRoundedRect(QRectF(rect()), s.cardRadius, s.cardRadius);
    QFrame::paintEvent(event);
}

ChatGroupInitialAvatar::ChatGroupInitialAvatar(const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_initial(PaintedAvatars::initialOf(name, kFallbackGlyph))
{
    const int size = ChatGroupScreenStyle::standard().memberAvatarSize;
    setFixedSize(size, size);
}

QSize ChatGroupInitialAvatar::sizeHint() const
{
    const int size = ChatGroupScreenStyle::standard().memberAvatarSize;
    return { size, size };
}

void ChatGroupInitialAvatar::paintEvent(QPaintEvent *)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintedAvatars::paint(&painter, rect(), QImage(), m_initial, s.accentPale, s.initial.color, s.initial.font);
}

void ChatGroupInitialAvatar::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that took the press even when the pointer has moved away,
    // so the bounds check lets a drag off the avatar cancel the click.
    if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

QLabel *chatGroupLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(style.color.name()));
    return label;
}

QLabel *chatGroupBadge(const QString &text, QWidget *parent)
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    auto *badge = new NuvoLabel(text, parent);
    badge->setTextFormat(Qt::PlainText);
    badge->setFont(s.badgeText.font);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedHeight(s.badgeHeight);
    // With the default sizes the radius is 20 / 2 = 10, half the fixed height, which rounds the
    // ends into half circles; the padding is 8 px left and right.
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: 0 %4px;")
                             .arg(s.onBadge.name(), s.badge.name())
                             .arg(s.badgeHeight / 2)
                             .arg(s.badgePaddingX));
    return badge;
}
