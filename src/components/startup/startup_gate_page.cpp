/*
 * Lays out the start-up pages: a logo and the page's content in one column, centred vertically by
 * equal stretches and horizontally by side margins. The constructor builds the frame, spinner()
 * and addMessage() append below the logo, and fitColumn() recomputes the margins on each resize.
 */
#include "components/startup/startup_gate_page.h"

#include "components/common/marovane_logo.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/startup/session_startup_gate_style.h"

#include <QVBoxLayout>

#include <algorithm>

StartupGatePage::StartupGatePage(const SessionStartupGateStyle &style, const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_padding(style.horizontalPadding)
    , m_columnMaxWidth(style.messageMaxWidth)
    , m_messageColor(style.message)
    , m_messageFont(style.messageFont)
{
    setObjectName(name);
    // Without this a child widget does not paint its palette's Window colour, and the background
    // set below would not show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, style.background);
    setPalette(palette);
    m_outer = new QVBoxLayout(this);
    m_outer->setSpacing(0);
    m_outer->addStretch(1);
    m_column = new QVBoxLayout;
    m_column->setSpacing(0);
    m_column->addWidget(new MarovaneLogo(style.logoSize, this), 0, Qt::AlignHCenter);
    m_column->addSpacing(style.logoToContent);
    m_outer->addLayout(m_column);
    m_outer->addStretch(1);
    fitColumn();
}

// Without a parent the caller owns the returned page until it is placed in a layout or given a
// parent.
StartupGatePage *StartupGatePage::spinner(const SessionStartupGateStyle &style, QWidget *parent)
{
    auto *page = new StartupGatePage(style, QStringLiteral("startup-gate-loading"), parent);
    auto *spinner = new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.spinner, page);
    spinner->setObjectName(QStringLiteral("startup-gate-spinner"));
    page->column()->addWidget(spinner, 0, Qt::AlignHCenter);
    return page;
}

NuvoLabel *StartupGatePage::addMessage(const QString &name, const QString &text)
{
    auto *message = new NuvoLabel(text, this);
    message->setObjectName(name);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setFont(m_messageFont);
    QPalette palette = message->palette();
    palette.setColor(QPalette::WindowText, m_messageColor);
    message->setPalette(palette);
    m_column->addWidget(message);
    return message;
}

void StartupGatePage::resizeEvent(QResizeEvent *event)
{
    fitColumn();
    QWidget::resizeEvent(event);
}

void StartupGatePage::fitColumn()
{
    // With a maximum of 280 and padding of 32, a 600 px page gets sides of (600 - 280) / 2 = 160
    // and a 280 px column. At 320 px the halves would be 20, so the padding wins and the column is
    // 256.
    const int side = std::max(m_padding, (width() - m_columnMaxWidth) / 2);
    m_outer->setContentsMargins(side, 0, side, 0);
}
