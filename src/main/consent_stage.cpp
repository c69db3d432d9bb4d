#include "main/consent_stage.h"

#include <QWidget>

namespace {

QCoro::Task<void> loaded()
{
    co_return;
}

QCoro::Task<bool> noPreviousConsent()
{
    co_return false;
}

QCoro::Task<std::optional<AuthTokenSnapshot>> unchanged(std::optional<AuthTokenSnapshot> tokens)
{
    co_return tokens;
}

} // namespace

ConsentStage ConsentStage::passThrough()
{
    ConsentStage stage;
    stage.legalRuntimeLoad = [] { return loaded(); };
    stage.hasPreviousConsent = [] { return noPreviousConsent(); };
    // The previous-consent flag is ignored, and what lies behind the gate is built immediately, in
    // this call.
    stage.privacyConsentGate = [](bool, Builder behind) { return behind(); };
    stage.remoteLegalHost = [](Builder behind) { return behind(); };
    stage.syncLegalAccount = [](QString, std::optional<AuthTokenSnapshot> tokens) { return unchanged(std::move(tokens)); };
    // Without the legal runtime nothing counts as consented: the consent-first binding keeps the clipboard shut.
    stage.consentTest = [] { return false; };
    return stage;
}
