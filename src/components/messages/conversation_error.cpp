/*
 * Builds a vertically centred column of icon, message and retry button once, in the constructor;
 * afterwards the message text is the one thing that changes. The label itself stores the message,
 * so message() reads back what setMessage() wrote. A press of the button leaves as
 * retryRequested() and alters nothing here, so the owner decides what a retry does.
 */
#include "components/messages/conversation_error.h"

#include "components/common/nuvo_label.h"
#include "components/messages/conversation_frame_icons.h"
#include "components/messages/conversation_frame_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConversationError::ConversationError(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("conversation_error"));
    const ConversationFrameStyle &style = ConversationFrameStyle::standard();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style.errorSideInset, 0, style.errorSideInset, 0);
    column->setSpacing(style.errorSpacing);
    // This stretch and the equal one after the button share the spare height, which keeps the
    // column in the middle.
    column->addStretch(1);
    auto *icon = new NuvoLabel(this);
    icon->setPixmap(ConversationFrameIcons::icon(ConversationFrameIcon::CloudOff, style.errorIcon, style.errorIconSize)
                        .pixmap(style.errorIconSize, style.errorIconSize));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    m_message = new NuvoLabel(this);
    m_message->setObjectName(QStringLiteral("conversation_error_message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // Without a fixed format the label would guess it from the text and could render markup inside
    // a message.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setFont(style.errorText.font);
    m_message->setStyleSheet(style.errorText.styleSheet());
    column->addWidget(m_message);
    m_retry = new QPushButton(kRetryText, this);
    m_retry->setObjectName(QStringLiteral("conversation_error_retry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    NuvoTheme::setButtonKind(m_retry, NuvoButtonKind::Outlined);
    // The alignment keeps the button at its own width; without it the column would stretch it from
    // inset to inset.
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_retry, &QPushButton::clicked, this, &ConversationError::retryRequested);
}

void ConversationError::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString ConversationError::message() const
{
    return m_message->text();
}
