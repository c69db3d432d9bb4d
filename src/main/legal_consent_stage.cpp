/*
 * Fills a ConsentStage with closures over one shared legal runtime. Assembling the stage loads
 * nothing and builds no widget; that happens when a closure is called. Each closure holds its own
 * shared pointer, so the runtime lives at least as long as the stage does.
 */
#include "main/legal_consent_stage.h"

#include "components/startup/session_startup_gate.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/legal/privacy_consent_gate.h"
#include "pages/legal/remote_legal_host.h"
#include "platform/session/session_persistence.h"
#include "services/legal/legal_account_sync.h"
#include "services/legal/legal_runtime.h"
#include "utils/clock.h"
#include "viewmodels/legal/privacy_consent_presentation.h"

#include <QWidget>

namespace {

// The reset action is passed empty, and the gate gets no parent here, so whoever receives the
// pointer has to place or delete it.
QWidget *remoteLegalGate(RemoteLegalHost::GateLoader loader, QString failureMessage)
{
    return new SessionStartupGate(std::move(loader), SessionStartupGate::ResetAction(), NuvoTheme::light(),
        std::move(failureMessage), Clock::system());
}

} // namespace

ConsentStage legalConsentStage(std::shared_ptr<LegalRuntime> legal, std::shared_ptr<SessionPersistence> persistence,
    std::shared_ptr<DiagnosticErrors> diagnostics)
{
    ConsentStage stage;
    stage.legalRuntimeLoad = [legal] { return legal->load(); };
    stage.hasPreviousConsent = [legal] { return legal->hasPreviousConsent(); };
    stage.privacyConsentGate = [legal](bool previousConsent, ConsentStage::Builder behind) -> std::unique_ptr<QWidget> {
        // Read when the gate is asked for, not when the stage is assembled, so a release that
        // became active in between counts. With no active release there is nothing to consent to,
        // and the pages behind are returned without a gate.
        const std::optional<LegalReleaseBinding> release = legal->activeRelease();
        if (!release)
            return behind();
        // The gate receives a builder for the pages behind it, not a finished widget, so they need
        // not exist before consent. release() turns the builder's unique_ptr into a raw pointer,
        // and with it passes on the duty to delete the widget.
        return std::make_unique<PrivacyConsentGate>(std::make_unique<PrivacyConsentGateViewModel>(
                                                        [legal] { return legal->readAccepted(); },
                                                        [legal] { return legal->accept(); }),
            [behind] { return behind().release(); },
            PrivacyConsentPresentation::bound(*release, previousConsent),
            [legal](QString assetPath) { return legal->document(std::move(assetPath)); });
    };
    stage.remoteLegalHost = [legal](ConsentStage::Builder behind) -> std::unique_ptr<QWidget> {
        return std::make_unique<RemoteLegalHost>(legal, [behind] { return behind().release(); }, &remoteLegalGate);
    };
    stage.syncLegalAccount = [legal, persistence, diagnostics](
                                 QString deviceId, std::optional<AuthTokenSnapshot> tokens) {
        // The setup carries its own shared pointers, so it does not depend on this closure staying
        // alive. diagnostics may be null, as it is by default.
        LegalAccountSyncSetup sync;
        sync.legal = legal;
        sync.persistence = persistence;
        sync.diagnostics = diagnostics;
        return syncLegalAccount(std::move(deviceId), std::move(tokens), std::move(sync));
    };
    stage.consentTest = [legal] { return legal->explicitConsent(); };
    return stage;
}
