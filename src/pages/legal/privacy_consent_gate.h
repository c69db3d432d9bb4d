#pragma once

#include "pages/legal/legal_document_text_loader.h"
#include "viewmodels/legal/privacy_consent_gate_view_model.h"
#include "viewmodels/legal/privacy_consent_presentation.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AsyncBody;
class LegalPageStack;
class NuvoGateApp;
class PrivacyConsentContent;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The first screen of the app. Until consent to the shipped release is found in storage or given, it is its
// own one-page app (the consent content, the documents it opens on its own stack); then it builds what lies
// behind it once and shows that in its place, discarding its own app with any open document page.
class PrivacyConsentGate final : public QWidget {
    Q_OBJECT

public:
    using ApplicationBuilder = std::function<QWidget *()>;

    static constexpr const char *kDeclineLabel = "暂不同意";

    PrivacyConsentGate(std::unique_ptr<PrivacyConsentGateViewModel> viewModel, ApplicationBuilder applicationBuilder,
        PrivacyConsentPresentation presentation, LegalAssetTextLoader documentLoader, QWidget *parent = nullptr);
    ~PrivacyConsentGate() override;

    [[nodiscard]] PrivacyConsentGateViewModel &viewModel() const { return *m_viewModel; }
    // What lies behind the gate, once consent exists; null before.
    [[nodiscard]] QWidget *applicationView() const { return m_application.data(); }
    // The gate's own app; null once the application took over.
    [[nodiscard]] NuvoGateApp *gateApp() const;
    [[nodiscard]] LegalPageStack *pageStack() const;
    // The consent content; null until the read found no stored consent.
    [[nodiscard]] PrivacyConsentContent *content() const { return m_content; }
    // The loading and the failure views of the body shown until the stored choice is read.
    [[nodiscard]] QWidget *loadingView() const;
    [[nodiscard]] QWidget *readFailedView() const;
    [[nodiscard]] QWidget *currentGateView() const;

    // Pushes the shipped document of that title on the gate's stack.
    void openDocument(const QString &title);

Q_SIGNALS:
    void applicationEntered(QWidget *application);

private:
    QWidget *buildHome();
    PrivacyConsentContent *ensureContent();
    void render(const PrivacyConsentGateState &state);
    void enterApplication();

    std::unique_ptr<PrivacyConsentGateViewModel> m_viewModel;
    ApplicationBuilder m_applicationBuilder;
    PrivacyConsentPresentation m_presentation;
    LegalAssetTextLoader m_documentLoader;

    QVBoxLayout *m_layout = nullptr;
    QPointer<NuvoGateApp> m_gateApp;
    QPointer<LegalPageStack> m_stack;
    AsyncBody *m_body = nullptr;
    PrivacyConsentContent *m_content = nullptr;
    QPointer<QWidget> m_application;
};
