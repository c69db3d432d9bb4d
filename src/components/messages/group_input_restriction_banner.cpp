/*
 * Shows a centred, wrapping text on a coloured strip. The label holds the text, so setText and
 * text go straight to it, and paintEvent fills the background beneath it.
 */
#include "components/messages/group_input_restriction_banner.h"

#include "components/common/nuvo_label.h"
#include "components/messages/conversation_frame_style.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

GroupInputRestrictionBanner::GroupInputRestrictionBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("im_group_input_restriction"));
    const ConversationFrameStyle &style = ConversationFrameStyle::standard();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style.restrictionPadding);
    m_label = new NuvoLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    // Plain text, so that a reason containing markup appears as written and is not rendered as
    // rich text.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(style.restrictionText.font);
    m_label->setStyleSheet(style.restrictionText.styleSheet());
    column->addWidget(m_label);
}

void GroupInputRestrictionBanner::setText(const QString &text)
{
    m_label->setText(text);
}

QString GroupInputRestrictionBanner::text() const
{
    return m_label->text();
}

void GroupInputRestrictionBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Painted over the whole widget, including the padding around the label, since the label's
    // style covers the text alone.
    painter.fillRect(rect(), ConversationFrameStyle::standard().restrictionBackground);
}
