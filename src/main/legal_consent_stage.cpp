#include "main/legal_consent_stage.h"

#include "components/startup/session_startup_gate.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/legal/privacy_consent_gate.h"
#include "pages/legal/remote_legal_host.h"
#include "services/legal/legal_account_sync.h"
#include "services/legal/legal_runtime.h"
#include "stores/auth/session_persistence.h"
#include "utils/clock.h"
#include "viewmodels/legal/privacy_consent_presentation.h"

#include <QWidget>

namespace {

QWidget *remoteLegalGate(RemoteLegalHost::GateLoader loader, QString failureMessage)
{
    return new SessionStartupGate(std::move(loader), SessionStartupGate::ResetAction(), NuvoTheme::light(),
        std::move(failureMessage), Clock::system());
}

} // namespace

ConsentStage legalConsentStage(std::function<std::shared_ptr<PreferencesStore>()> preferences,
    std::shared_ptr<SessionPersistence> persistence, std::shared_ptr<DiagnosticErrors> diagnostics)
{
    LegalRuntimeSetup setup;
    setup.preferences = std::move(preferences);
    LegalRuntime::configure(std::move(setup));

    ConsentStage stage;
    stage.legalRuntimeLoad = [] { return LegalRuntime::load(); };
    stage.hasPreviousConsent = [] { return LegalRuntime::hasPreviousConsent(); };
    stage.privacyConsentGate = [](bool previousConsent, ConsentStage::Builder behind) -> std::unique_ptr<QWidget> {
        const std::optional<LegalReleaseBinding> release = LegalRuntime::activeRelease();
        if (!release)
            return behind();
        return std::make_unique<PrivacyConsentGate>([] { return LegalRuntime::readAccepted(); },
            [] { return LegalRuntime::accept(); }, [behind] { return behind().release(); },
            PrivacyConsentPresentation::bound(*release, previousConsent),
            [](QString assetPath) { return LegalRuntime::document(std::move(assetPath)); });
    };
    stage.remoteLegalHost = [](ConsentStage::Builder behind) -> std::unique_ptr<QWidget> {
        return std::make_unique<RemoteLegalHost>([behind] { return behind().release(); }, &remoteLegalGate);
    };
    stage.syncLegalAccount = [persistence, diagnostics](QString deviceId, std::optional<AuthTokenSnapshot> tokens) {
        LegalAccountSyncSetup sync;
        sync.persistence = persistence;
        sync.diagnostics = diagnostics;
        return syncLegalAccount(std::move(deviceId), std::move(tokens), std::move(sync));
    };
    stage.consentTest = [] { return LegalRuntime::explicitConsent(); };
    return stage;
}
