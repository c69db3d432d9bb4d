/*
 * Switches one AsyncBody between a spinner, an error panel and content made by the caller. The
 * constructor builds the loading and error views once and hands them to the body; after that
 * showLoading, showError and showContent each record the state in m_shown and pass the change on
 * to the body, so the two have to change together. The retry button only emits retryRequested: the
 * view starts no load itself and stays on the error until one of the show methods is called.
 */
#include "components/companion/companion_async_view.h"

#include "components/common/async_body.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QPushButton>
#include <QVBoxLayout>

CompanionAsyncView::CompanionAsyncView(QWidget *parent)
    : QWidget(parent)
{
    const CompanionStyle &style = CompanionStyle::standard();
    setObjectName(QStringLiteral("companion-async"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_body = new AsyncBody(AsyncBody::Options {});
    layout->addWidget(m_body);

    auto *loadingView = new QWidget;
    loadingView->setObjectName(QStringLiteral("companion-async-loading"));
    auto *loading = new QVBoxLayout(loadingView);
    const int inset = style.asyncSpinnerInset;
    loading->setContentsMargins(inset, inset, inset, inset);
    loading->addWidget(new NuvoSpinner(24, 2.5, style.accent), 0, Qt::AlignCenter);
    m_body->setLoadingView(loadingView);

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
    auto *errorView = new QWidget;
    auto *errorColumn = new QVBoxLayout(errorView);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->addWidget(panel);
    // The stretch takes the spare height, so the panel stays at the top at its own height instead
    // of growing with the view.
    errorColumn->addStretch(1);
    m_body->setErrorView(errorView);
}

void CompanionAsyncView::showLoading()
{
    m_shown = Shown::loading;
    m_body->showLoading();
}

// The label keeps its text when loading or content follows, so errorText() still returns the last
// failure then; shown() tells whether it is on display.
void CompanionAsyncView::showError(const QString &text)
{
    m_shown = Shown::error;
    m_errorText->setText(text);
    m_body->showError(text);
}

void CompanionAsyncView::showContent(QWidget *content)
{
    m_shown = Shown::content;
    m_body->showContent(content);
}

QWidget *CompanionAsyncView::content() const
{
    return m_body->content();
}

QString CompanionAsyncView::errorText() const
{
    return m_errorText->text();
}
