/*
 * Shows one staged attachment as a rounded bar with thumbnail, texts and two buttons. The
 * constructor takes what it needs from the draft and keeps no reference to it, so a changed draft
 * needs a new widget. Clicks leave as sendRequested and removeRequested; sending itself happens
 * with the owner, who reports its start and end through setSending.
 */
#include "components/messages/desktop_attachment_preview.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_elided_label.h"
#include "components/messages/conversation_composer_style.h"
#include "components/messages/desktop_attachment_draft.h"
#include "components/messages/desktop_attachment_rules.h"
#include "components/messages/desktop_attachment_thumbnail.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>


DesktopAttachmentPreview::DesktopAttachmentPreview(const DesktopAttachmentDraft &draft, QWidget *parent)
    : QWidget(parent)
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    setObjectName(QStringLiteral("im_desktop_attachment_preview"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 4, 6);
    layout->setSpacing(10);
    layout->addWidget(new DesktopAttachmentThumbnail(draft.isImage, draft.source.path, this));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Eliding in the middle keeps both the start of a long file name and its extension readable.
    auto *name = new NuvoElidedLabel(this, Qt::ElideMiddle);
    name->setFullText(draft.source.name);
    name->setStyleSheet(style.draftName.styleSheet());
    texts->addWidget(name);
    // A failed draft shows the retry hint in place of its size.
    auto *size = new NuvoLabel(draft.failed ? QStringLiteral("发送失败，可重试")
                                         : DesktopAttachmentRules::formatSize(draft.source.sizeBytes),
        this);
    size->setStyleSheet(style.draftSize.styleSheet());
    texts->addWidget(size);
    // The stretch gives the texts all spare width, which holds the buttons at the right edge.
    layout->addLayout(texts, 1);

    // Kept as a member because setSending blanks the button's text and needs the right word, send
    // or retry, to put back.
    m_sendLabel = draft.failed ? QStringLiteral("重试") : QStringLiteral("发送");
    m_sendButton = new QPushButton(m_sendLabel, this);
    m_sendButton->setObjectName(QStringLiteral("im_desktop_attachment_send_button"));
    NuvoTheme::setButtonKind(m_sendButton, NuvoButtonKind::Text);
    m_sendButton->setFixedHeight(style.sendButton.height());
    // A minimum rather than a fixed width: a longer label may widen the button, and it does not
    // collapse when its text is emptied.
    m_sendButton->setMinimumWidth(style.sendButton.width());
    // The button gets a layout of its own so that the spinner sits centred inside it, where the
    // label was.
    auto *sendLayout = new QHBoxLayout(m_sendButton);
    sendLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.sendButtonBackground, m_sendButton);
    sendLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // Hidden until setSending(true); otherwise it would lie over the label.
    m_spinner->hide();
    connect(m_sendButton, &QPushButton::clicked, this, &DesktopAttachmentPreview::sendRequested);
    layout->addWidget(m_sendButton);

    m_removeButton = new QToolButton(this);
    m_removeButton->setObjectName(QStringLiteral("im_desktop_attachment_remove_button"));
    m_removeButton->setAutoRaise(true);
    m_removeButton->setToolTip(QStringLiteral("移除附件"));
    m_removeButton->setAccessibleName(QStringLiteral("移除附件"));
    m_removeButton->setIcon(NuvoIcons::icon(NuvoIconShape::Close, style.icon, style.iconSize - 4));
    m_removeButton->setFixedSize(style.iconButtonSize, style.iconButtonSize);
    connect(m_removeButton, &QToolButton::clicked, this, &DesktopAttachmentPreview::removeRequested);
    layout->addWidget(m_removeButton);
}

// Switches the send button between label and spinner. Disabling it while sending stops a second
// click from emitting sendRequested again; passing false restores the label chosen in the
// constructor.
void DesktopAttachmentPreview::setSending(bool sending)
{
    m_sendButton->setEnabled(!sending);
    m_sendButton->setText(sending ? QString() : m_sendLabel);
    m_spinner->setVisible(sending);
}

void DesktopAttachmentPreview::paintEvent(QPaintEvent *)
{
    const ConversationComposerStyle &style = ConversationComposerStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // No pen, so the rounded background has no outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.draftBackground);
    painter.drawRoundedRect(QRectF(rect()), style.draftRadius, style.draftRadius);
}
