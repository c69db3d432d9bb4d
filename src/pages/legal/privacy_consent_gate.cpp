/*
 * Stands in front of the application until the view model reports that it may be entered. The
 * constructor builds the gate's widgets, subscribes render and then starts the read; from there on
 * the view model's states decide what is shown, and the buttons only call back into the view
 * model. enterApplication replaces the gate's widgets with the application and clears the pointers
 * to them, which is why the other methods test those pointers.
 */
#include "pages/legal/privacy_consent_gate.h"

#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/legal/legal_page_stack.h"
#include "components/legal/privacy_consent_content.h"
#include "components/startup/nuvo_gate_app.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/legal/privacy_local_document_page.h"

#include <QPushButton>
#include <QVBoxLayout>

PrivacyConsentGate::PrivacyConsentGate(std::unique_ptr<PrivacyConsentGateViewModel> viewModel,
    ApplicationBuilder applicationBuilder, PrivacyConsentPresentation presentation, LegalAssetTextLoader documentLoader,
    QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_applicationBuilder(std::move(applicationBuilder))
    , m_presentation(std::move(presentation))
    , m_documentLoader(std::move(documentLoader))
{
    setObjectName(QStringLiteral("privacy-consent-gate"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    // buildHome also sets m_body, which render uses, so it has to run before the subscription
    // below.
    m_stack = new LegalPageStack(buildHome());
    // The consent theme: the one light theme, drawn before the application applies it to everything.
    m_gateApp = new NuvoGateApp(NuvoTheme::light(), m_stack, this);
    m_layout->addWidget(m_gateApp);

    // Subscribed before read() so that a result reported at once is not missed.
    m_viewModel->subscribe(this, [this](const PrivacyConsentGateState &state) { render(state); });
    m_viewModel->read();
}

PrivacyConsentGate::~PrivacyConsentGate() = default;

QWidget *PrivacyConsentGate::buildHome()
{
    auto *home = new QWidget;
    home->setObjectName(QStringLiteral("privacy-consent-home"));
    // The consent view is the whole page: no bar; loading and a failed read show in its place.
    NuvoScreenFrame *frame = NuvoScreenFrame::on(home, NuvoScreenFrameOptions::noBar());

    AsyncBody::Options bodyOptions;
    bodyOptions.retryLabel = QStringLiteral("重试");
    m_body = frame->asyncBody(bodyOptions);
    m_body->setObjectName(QStringLiteral("privacy-consent-body"));
    m_body->messageView()->actionButton()->setObjectName(QStringLiteral("privacy-consent-retry"));
    connect(m_body, &AsyncBody::retryRequested, this, [this] { m_viewModel->read(); });
    m_body->showLoading();
    return home;
}

PrivacyConsentContent *PrivacyConsentGate::ensureContent()
{
    // Built once the stored choice is known to be missing: a start that finds consent never lays out the texts.
    if (m_content)
        return m_content;
    // The texts and callbacks are filled in once here; later states reuse them through options().
    PrivacyConsentContentOptions options;
    options.update = m_presentation.previousConsent();
    options.documentTitles = m_presentation.documentTitles();
    options.declineLabel = QString::fromUtf8(kDeclineLabel);
    options.onAccept = [this] { m_viewModel->accept(); };
    options.onDecline = [this] { m_viewModel->decline(); };
    options.onOpenDocument = [this](const QString &title) { openDocument(title); };
    options.effectiveDate = m_presentation.effectiveDate();
    options.effectiveNotice = m_presentation.effectiveNotice();
    options.changeSummary = m_presentation.changeSummary();
    m_content = new PrivacyConsentContent(std::move(options));
    m_body->showContent(m_content);
    return m_content;
}

NuvoGateApp *PrivacyConsentGate::gateApp() const
{
    return m_gateApp.data();
}

LegalPageStack *PrivacyConsentGate::pageStack() const
{
    return m_stack.data();
}

// Null once the application has been entered, because m_body is cleared then.
QWidget *PrivacyConsentGate::loadingView() const
{
    return m_body ? m_body->loadingView() : nullptr;
}

QWidget *PrivacyConsentGate::readFailedView() const
{
    return m_body ? m_body->messageView() : nullptr;
}

QWidget *PrivacyConsentGate::currentGateView() const
{
    if (!m_body || !m_gateApp)
        return nullptr;
    return m_body->currentView();
}

void PrivacyConsentGate::render(const PrivacyConsentGateState &state)
{
    // Checked first, since entering overrides whatever the other flags say.
    if (state.entered) {
        enterApplication();
        return;
    }
    // A state that arrives after the gate's widgets were given up has nothing to draw on.
    if (!m_gateApp)
        return;
    // Loading comes before the failure, so a state with both flags set shows loading.
    if (state.loading) {
        m_body->showLoading();
        return;
    }
    if (state.readFailed) {
        m_body->showError(QString::fromUtf8(PrivacyConsentGateViewModel::kReadFailedText));
        return;
    }
    // Starts from the current options and changes only the three fields that follow the state, so
    // titles, callbacks and summary stay. The call also guarantees that m_content is set for the
    // lines below.
    PrivacyConsentContentOptions options = ensureContent()->options();
    options.saving = state.saving;
    options.declined = state.declined;
    options.errorText = state.errorText;
    m_content->setOptions(std::move(options));
    // Brings the content back after a loading or failure view without building it again.
    m_body->setStatus(AsyncBody::Status::data);
}

void PrivacyConsentGate::openDocument(const QString &title)
{
    // A title without an asset is ignored, as is a call made after the gate's stack is gone.
    const auto asset = m_presentation.assetFor(title);
    if (!asset || !m_stack || m_application)
        return;
    m_stack->push(new PrivacyLocalDocumentPage(title, *asset, m_documentLoader));
}

void PrivacyConsentGate::enterApplication()
{
    // Further entered states must not build a second application.
    if (m_application)
        return;
    // The gate's own app goes first, with any document page still open on it.
    if (m_gateApp) {
        NuvoGateApp *gateApp = m_gateApp;
        m_layout->removeWidget(gateApp);
        gateApp->hide();
        // This can run inside a click on the accept button, which is itself a child of the gate's
        // app. Deleting later lets that click finish first, and hiding covers the time until then.
        gateApp->deleteLater();
        // Cleared by hand because the widgets live on until the event loop deletes them, so the
        // guarded pointers would not be null yet. m_content and m_body are plain pointers and
        // would dangle afterwards.
        m_gateApp = nullptr;
        m_stack = nullptr;
        m_content = nullptr;
        m_body = nullptr;
    }
    // Without a widget nothing is shown or signalled, and m_application stays null, so a later
    // entered state asks the builder again.
    QWidget *application = m_applicationBuilder ? m_applicationBuilder() : nullptr;
    if (!application)
        return;
    m_application = application;
    m_layout->addWidget(application);
    application->show();
    // Sent last, so receivers find applicationView() set and the widget already in the layout.
    Q_EMIT applicationEntered(application);
}
