/*
 * Builds the strip above the composer's field from two stacked labels and a close button, and
 * keeps it in step with a stored message and a name callback. Both setters store their value and
 * then run refresh(), so they may be called in either order. The bar never clears its own target:
 * the button only emits a signal, and the owner answers by setting an empty message.
 */
#include "components/messages/conversation_composer_reply_bar.h"

#include "components/common/nuvo_elided_label.h"
#include "components/common/nuvo_icons.h"
#include "components/messages/conversation_composer_style.h"
#include "constants/theme/nuvo_css.h"
#include "utils/text.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

ConversationComposerReplyBar::ConversationComposerReplyBar(QWidget *parent)
    : QWidget(parent)
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    setObjectName(QStringLiteral("composer_reply_bar"));
    // A QWidget subclass paints a style sheet's background and border only with this attribute
    // set.
    setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector keeps the background and accent line off the child labels
    // and the button.
    setStyleSheet(QStringLiteral("#composer_reply_bar { background: %1; border-left: %2px solid %3; }")
                      .arg(nuvoCssColor(style.replyBackground))
                      .arg(style.replyAccentWidth)
                      .arg(nuvoCssColor(style.replyAccent)));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 4, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new NuvoElidedLabel(this);
    m_title->setStyleSheet(style.replyTitle.styleSheet());
    m_text = new NuvoElidedLabel(this);
    m_text->setStyleSheet(style.replyText.styleSheet());
    texts->addWidget(m_title);
    texts->addWidget(m_text);
    layout->addLayout(texts, 1);
    auto *cancel = new QToolButton(this);
    cancel->setObjectName(QStringLiteral("composer_cancel_reply"));
    cancel->setAutoRaise(true);
    cancel->setToolTip(QStringLiteral("取消回复"));
    cancel->setAccessibleName(QStringLiteral("取消回复"));
    cancel->setIcon(NuvoIcons::icon(NuvoIconShape::Close, style.icon, style.iconSize - 6));
    cancel->setFixedSize(style.iconButtonSize - 4, style.iconButtonSize - 4);
    connect(cancel, &QToolButton::clicked, this, &ConversationComposerReplyBar::cancelRequested);
    layout->addWidget(cancel, 0, Qt::AlignTop);
    // No message is set yet, so the bar starts hidden until refresh() shows it.
    hide();
}

void ConversationComposerReplyBar::setNameResolver(NameResolver resolver)
{
    m_nameResolver = std::move(resolver);
    refresh();
}

void ConversationComposerReplyBar::setReplyTo(const std::optional<ImMessage> &message)
{
    m_replyTo = message;
    refresh();
}

void ConversationComposerReplyBar::refresh()
{
    if (!m_replyTo) {
        hide();
        return;
    }
    const QString senderName = m_replyTo->senderName ? Text::trim(*m_replyTo->senderName) : QString();
    // A sender name that is missing or only whitespace gives way to the sender's id, so the title
    // still identifies someone.
    const QString fallback = senderName.isEmpty() ? m_replyTo->senderId : senderName;
    // The resolver is optional; without one the fallback is shown directly.
    const QString name = m_nameResolver ? m_nameResolver(m_replyTo->senderId, fallback) : fallback;
    m_title->setFullText(QStringLiteral("回复 ") + name);
    m_text->setFullText(m_replyTo->text);
    show();
}
