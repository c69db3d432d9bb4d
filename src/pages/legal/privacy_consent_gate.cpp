#include "pages/legal/privacy_consent_gate.h"

#include "components/common/nuvo_spinner.h"
#include "components/legal/legal_page_stack.h"
#include "components/legal/legal_page_style.h"
#include "components/legal/legal_text_label.h"
#include "components/legal/privacy_consent_content.h"
#include "components/startup/nuvo_gate_app.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/legal/privacy_local_document_page.h"

#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// A view at the top centre of the page, inside a column at most 480 wide.
QWidget *inTopColumn(QWidget *child, const char *key)
{
    const LegalPageStyle &style = LegalPageStyle::standard();
    auto *holder = new QWidget;
    holder->setObjectName(QString::fromUtf8(key));
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(style.columnSideInset, style.columnTopInset, style.columnSideInset, 0);
    auto *column = new QWidget(holder);
    column->setMaximumWidth(style.columnMaxWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->addWidget(child, 0, Qt::AlignHCenter);
    row->addWidget(column, 1, Qt::AlignTop);
    return holder;
}

} // namespace

PrivacyConsentGate::PrivacyConsentGate(PrivacyConsentGateViewModel::ReadAccepted readAccepted,
    PrivacyConsentGateViewModel::Accept accept, ApplicationBuilder applicationBuilder,
    PrivacyConsentPresentation presentation, LegalAssetTextLoader documentLoader, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::make_unique<PrivacyConsentGateViewModel>(std::move(readAccepted), std::move(accept)))
    , m_applicationBuilder(std::move(applicationBuilder))
    , m_presentation(std::move(presentation))
    , m_documentLoader(std::move(documentLoader))
{
    setObjectName(QStringLiteral("privacy-consent-gate"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_stack = new LegalPageStack(buildHome());
    // The consent theme: the one light theme, drawn before the application applies it to everything.
    m_gateApp = new NuvoGateApp(NuvoTheme::light(), m_stack, this);
    m_layout->addWidget(m_gateApp);

    m_viewModel->subscribe(this, [this](const PrivacyConsentGateState &state) { render(state); });
    m_viewModel->read();
}

PrivacyConsentGate::~PrivacyConsentGate() = default;

QWidget *PrivacyConsentGate::buildHome()
{
    const LegalPageStyle &style = LegalPageStyle::standard();
    auto *home = new QWidget;
    home->setObjectName(QStringLiteral("privacy-consent-home"));
    m_states = new QStackedLayout(home);

    m_loading = inTopColumn(new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.accent), "privacy-consent-loading");
    m_states->addWidget(m_loading);

    auto *failure = new QWidget;
    auto *failureColumn = new QVBoxLayout(failure);
    failureColumn->setContentsMargins(0, 0, 0, 0);
    failureColumn->setSpacing(style.noticeButtonGap);
    auto *failureText = new LegalTextLabel(style.notice, QString::fromUtf8(PrivacyConsentGateViewModel::kReadFailedText));
    failureText->setObjectName(QStringLiteral("privacy-consent-read-failed-text"));
    failureText->setAlignment(Qt::AlignCenter);
    failureColumn->addWidget(failureText);
    auto *retry = new QPushButton(QStringLiteral("重试"));
    retry->setObjectName(QStringLiteral("privacy-consent-retry"));
    NuvoTheme::setButtonKind(retry, NuvoButtonKind::Text);
    retry->setCursor(Qt::PointingHandCursor);
    connect(retry, &QPushButton::clicked, this, [this] { m_viewModel->read(); });
    failureColumn->addWidget(retry, 0, Qt::AlignHCenter);
    m_readFailed = inTopColumn(failure, "privacy-consent-read-failed");
    m_states->addWidget(m_readFailed);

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
    m_states->addWidget(m_content);
    return home;
}

NuvoGateApp *PrivacyConsentGate::gateApp() const
{
    return m_gateApp.data();
}

LegalPageStack *PrivacyConsentGate::pageStack() const
{
    return m_stack.data();
}

QWidget *PrivacyConsentGate::currentGateView() const
{
    return m_states && m_gateApp ? m_states->currentWidget() : nullptr;
}

void PrivacyConsentGate::render(const PrivacyConsentGateState &state)
{
    if (state.entered) {
        enterApplication();
        return;
    }
    if (!m_gateApp)
        return;
    if (state.loading) {
        m_states->setCurrentWidget(m_loading);
        return;
    }
    if (state.readFailed) {
        m_states->setCurrentWidget(m_readFailed);
        return;
    }
    PrivacyConsentContentOptions options = m_content->options();
    options.saving = state.saving;
    options.declined = state.declined;
    options.errorText = state.errorText;
    m_content->setOptions(std::move(options));
    m_states->setCurrentWidget(m_content);
}

void PrivacyConsentGate::openDocument(const QString &title)
{
    const auto asset = m_presentation.assetFor(title);
    if (!asset || !m_stack || m_application)
        return;
    m_stack->push(new PrivacyLocalDocumentPage(title, *asset, m_documentLoader));
}

void PrivacyConsentGate::enterApplication()
{
    if (m_application)
        return;
    // The gate's own app goes first, with any document page still open on it.
    if (m_gateApp) {
        NuvoGateApp *gateApp = m_gateApp;
        m_layout->removeWidget(gateApp);
        gateApp->hide();
        gateApp->deleteLater();
        m_gateApp = nullptr;
        m_stack = nullptr;
        m_states = nullptr;
        m_content = nullptr;
        m_loading = nullptr;
        m_readFailed = nullptr;
    }
    QWidget *application = m_applicationBuilder ? m_applicationBuilder() : nullptr;
    if (!application)
        return;
    m_application = application;
    m_layout->addWidget(application);
    application->show();
    Q_EMIT applicationEntered(application);
}
