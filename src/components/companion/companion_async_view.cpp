#include "components/companion/companion_async_view.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

CompanionAsyncView::CompanionAsyncView(QWidget *parent)
    : QWidget(parent)
{
    const CompanionStyle &style = CompanionStyle::standard();
    setObjectName(QStringLiteral("companion-async"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_loading = new QWidget;
    m_loading->setObjectName(QStringLiteral("companion-async-loading"));
    auto *loading = new QVBoxLayout(m_loading);
    const int inset = style.asyncSpinnerInset;
    loading->setContentsMargins(inset, inset, inset, inset);
    loading->addWidget(new NuvoSpinner(24, 2.5, style.accent), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    auto *panel = new CompanionPanel;
    panel->setObjectName(QStringLiteral("companion-async-error"));
    m_errorText = new NuvoLabel;
    m_errorText->setObjectName(QStringLiteral("companion-async-error-text"));
    m_errorText->setWordWrap(true);
    m_errorText->setFont(style.failureText.font);
    m_errorText->setStyleSheet(style.failureText.styleSheet());
    panel->addView(m_errorText);
    auto *retry = new QPushButton(QStringLiteral("重新加载"));
    retry->setObjectName(QStringLiteral("companion-async-retry"));
    retry->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, style.accent, 18));
    retry->setCursor(Qt::PointingHandCursor);
    NuvoTheme::setButtonKind(retry, NuvoButtonKind::Text);
    connect(retry, &QPushButton::clicked, this, &CompanionAsyncView::retryRequested);
    panel->column()->addWidget(retry, 0, Qt::AlignLeft);
    m_error = new QWidget;
    auto *errorColumn = new QVBoxLayout(m_error);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->addWidget(panel);
    errorColumn->addStretch(1);
    m_stack->addWidget(m_error);
    m_stack->setCurrentWidget(m_loading);
}

void CompanionAsyncView::showLoading()
{
    m_shown = Shown::loading;
    m_stack->setCurrentWidget(m_loading);
}

void CompanionAsyncView::showError(const QString &text)
{
    m_shown = Shown::error;
    m_errorText->setText(text);
    m_stack->setCurrentWidget(m_error);
}

void CompanionAsyncView::showContent(QWidget *content)
{
    m_shown = Shown::content;
    if (content != m_content) {
        if (m_content) {
            m_stack->removeWidget(m_content);
            m_content->deleteLater();
        }
        m_content = content;
        if (content)
            m_stack->addWidget(content);
    }
    if (m_content)
        m_stack->setCurrentWidget(m_content);
}

QString CompanionAsyncView::errorText() const
{
    return m_errorText->text();
}
