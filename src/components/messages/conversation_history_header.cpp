/*
 * Puts a spinner, an end label and a button in one row of fixed height and shows exactly one of
 * them, chosen by setMode(). The button serves both Older and Failed with different texts, and a
 * click sends the same signal in either mode. The mode does not change on a click; the owner has
 * to set the next one.
 */
#include "components/messages/conversation_history_header.h"

#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/messages/conversation_frame_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ConversationHistoryHeader::ConversationHistoryHeader(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("conversation_history_header"));
    const ConversationFrameStyle &style = ConversationFrameStyle::standard();
    setFixedHeight(style.historyHeaderHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_spinner = new NuvoSpinner(style.historySpinnerSize, style.historySpinnerStroke, style.spinner, this);
    // The loading text is not drawn in this row, so it is given to assistive tools as the
    // spinner's name.
    m_spinner->setAccessibleName(kLoadingText);
    m_end = new NuvoLabel(kEndText, this);
    m_end->setFont(style.historyText.font);
    m_end->setStyleSheet(style.historyText.styleSheet());
    m_button = new QPushButton(kLoadOlderText, this);
    m_button->setCursor(Qt::PointingHandCursor);
    NuvoTheme::setButtonKind(m_button, NuvoButtonKind::Text);
    // Hidden widgets take no room in a layout, so the visible one sits centred between the two
    // stretches.
    row->addStretch(1);
    row->addWidget(m_spinner);
    row->addWidget(m_end);
    row->addWidget(m_button);
    row->addStretch(1);
    connect(m_button, &QPushButton::clicked, this, &ConversationHistoryHeader::loadOlderRequested);
    // Comes last because setMode() uses all three widgets.
    setMode(Mode::Older);
}

void ConversationHistoryHeader::setMode(Mode mode)
{
    m_mode = mode;
    m_spinner->setVisible(mode == Mode::Loading);
    m_end->setVisible(mode == Mode::End);
    m_button->setVisible(mode == Mode::Failed || mode == Mode::Older);
    m_button->setText(mode == Mode::Failed ? kRetryText : kLoadOlderText);
}
