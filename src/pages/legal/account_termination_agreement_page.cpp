/*
 * Shows a web page inside a scaffold and swaps it for an error message when the main frame fails
 * to load. The web view's signals go to the on... methods, which update m_state and then call
 * render(), the one place that turns the state into widgets. reload() starts over with a fresh
 * state and a new web view, and the constructor uses it for the first load as well.
 */
#include "pages/legal/account_termination_agreement_page.h"

#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/legal/legal_page_stack.h"
#include "components/legal/legal_page_style.h"
#include "components/legal/legal_web_view.h"
#include "components/mine/mine_detail_scaffold.h"
#include "config/app_config.h"

#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

QUrl AccountTerminationAgreementPage::agreementAddress()
{
    // Plain concatenation: the path brings its own slash, so the configured origin is expected
    // without one at its end.
    return QUrl(AppConfig::current().webOrigin + QStringLiteral("/legal/termination.html"));
}

AccountTerminationAgreementPage::AccountTerminationAgreementPage(QUrl address, QWidget *parent)
    : QWidget(parent)
    , m_address(std::move(address))
{
    const LegalPageStyle &style = LegalPageStyle::standard();
    setObjectName(QStringLiteral("account-termination-agreement-page"));

    AsyncBody::Options bodyOptions;
    bodyOptions.retryLabel = QString::fromUtf8(kReloadLabel);
    bodyOptions.filledRetry = true;
    m_body = new AsyncBody(std::move(bodyOptions));
    connect(m_body, &AsyncBody::retryRequested, this, &AccountTerminationAgreementPage::reload);

    m_webHost = new QWidget;
    m_webHost->setObjectName(QStringLiteral("account-termination-web-host"));
    auto *webColumn = new QVBoxLayout(m_webHost);
    webColumn->setContentsMargins(0, 0, 0, 0);
    webColumn->setSpacing(0);
    m_progress = new QProgressBar(m_webHost);
    m_progress->setObjectName(QStringLiteral("account-termination-progress"));
    m_progress->setFixedHeight(style.progressHeight);
    m_progress->setTextVisible(false);
    m_progress->setStyleSheet(style.progressBarStyleSheet());
    webColumn->addWidget(m_progress);
    // The web view shows while it loads, under its progress bar.
    m_body->showContent(m_webHost);

    MineDetailScaffoldOptions options;
    options.title = QString::fromUtf8(kTitle);
    options.body = m_body;
    m_scaffold = new MineDetailScaffold(std::move(options), this);
    // The stack is looked up when back is pressed, not at construction. Outside a LegalPageStack
    // the action does nothing.
    m_scaffold->setBackAction([this] {
        if (LegalPageStack *stack = LegalPageStack::of(this))
            stack->back();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // Comes last because reload() needs the host with its layout, the progress bar and the body.
    reload();
}

AsyncBodyNotice *AccountTerminationAgreementPage::errorView() const
{
    return m_body->messageView();
}

QPushButton *AccountTerminationAgreementPage::reloadButton() const
{
    return m_body->messageView()->actionButton();
}

void AccountTerminationAgreementPage::reload()
{
    if (m_webView) {
        // The old view's late events belong to a load nobody shows any more.
        m_webView->disconnect(this);
        // deleteLater() runs once control is back in the event loop, so the old view is hidden now
        // to give up its place in the layout to the new one.
        m_webView->hide();
        m_webView->deleteLater();
    }
    m_state = State {};
    auto *view = new LegalWebView(m_address, m_webHost);
    m_webView = view;
    // The address keys the view.
    view->setProperty("viewKey", m_address.toString());
    // The host's layout is the QVBoxLayout made in the constructor. The stretch of 1 gives the
    // view the height left under the bar.
    static_cast<QVBoxLayout *>(m_webHost->layout())->addWidget(view, 1);
    connect(view, &LegalWebView::loadStarted, this, &AccountTerminationAgreementPage::onLoadStarted);
    connect(view, &LegalWebView::progressChanged, this, &AccountTerminationAgreementPage::onProgress);
    connect(view, &LegalWebView::loadStopped, this, &AccountTerminationAgreementPage::onLoadStopped);
    connect(view, &LegalWebView::loadFailed, this, [this](bool mainFrame, const QString &) { onError(mainFrame); });
    // Renders the fresh state first, which takes an earlier error off the screen. The load starts
    // after the signals are connected, so its first events are not missed.
    render();
    view->load();
}

void AccountTerminationAgreementPage::onLoadStarted()
{
    // A load that the view starts by itself also begins with zero progress and no error text.
    m_state = State {};
    render();
}

void AccountTerminationAgreementPage::onProgress(int percent)
{
    // Percent becomes a fraction held within 0 to 1: 45 gives 0.45, and 120 would give 1.
    m_state.progress = std::clamp(percent / 100.0, 0.0, 1.0);
    if (percent > 99)
        m_state.loading = false;
    render();
}

// Leaves errorText alone, so a stop that follows a failure does not hide the error message.
void AccountTerminationAgreementPage::onLoadStopped()
{
    m_state.progress = 1;
    m_state.loading = false;
    render();
}

void AccountTerminationAgreementPage::onError(bool mainFrame)
{
    // A sub-resource's failure leaves the page as it is.
    if (!mainFrame)
        return;
    m_state.loading = false;
    m_state.errorText = QString::fromUtf8(kLoadFailedText);
    render();
}

// An error text wins over loading and progress. Otherwise the web view is shown, with the bar
// above it until loading ends.
void AccountTerminationAgreementPage::render()
{
    if (m_state.errorText) {
        m_body->showError(*m_state.errorText);
        return;
    }
    m_body->setStatus(AsyncBody::Status::data);
    m_progress->setVisible(m_state.loading);
    // Both ends count as having no value: at 0 nothing is known yet, so the bar gets the range 0
    // to 0, which Qt draws as a busy indicator. At 0.45 it shows 45 of 100.
    const bool determinate = m_state.progress > 0 && m_state.progress < 1;
    if (determinate) {
        m_progress->setRange(0, 100);
        m_progress->setValue(int(m_state.progress * 100));
    } else {
        // Running without a value.
        m_progress->setRange(0, 0);
    }
}

QCoro::Task<void> showAccountTerminationAgreement(QWidget *context)
{
    auto shown = LegalPageStack::present(context, new AccountTerminationAgreementPage());
    co_await std::move(shown);
}
