#pragma once

#include "platform/session/auth_token_snapshot.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// What the start-up loaders call of the legal feature, one entry per step: the legal runtime's load and
// previous-consent check, the privacy consent gate, the remote legal host, the start-up consent upload and the
// consent test of the consent-first binding. passThrough() stands in while those steps are not bound: the
// release counts as loaded, no gate is shown, and the upload hands the restored tokens on unchanged.
struct ConsentStage final {
    using Builder = std::function<std::unique_ptr<QWidget>()>;

    // Loads the shipped legal release and checks every document's digest; a failure fails the first gate.
    std::function<QCoro::Task<void>()> legalRuntimeLoad;
    std::function<QCoro::Task<bool>()> hasPreviousConsent;
    // The consent gate over the loaded release; `behind` builds what lies behind it once consent is given.
    std::function<std::unique_ptr<QWidget>(bool previousConsent, Builder behind)> privacyConsentGate;
    // Wraps `behind` (the application gate) in the remote legal host.
    std::function<std::unique_ptr<QWidget>(Builder behind)> remoteLegalHost;
    // Uploads a pending consent proof for the restored account; gives the tokens to start with, or none when
    // it found the session invalid and cleared it.
    std::function<QCoro::Task<std::optional<AuthTokenSnapshot>>(QString deviceId, std::optional<AuthTokenSnapshot>)>
        syncLegalAccount;
    // The consent-first binding's test: whether explicit consent is stored.
    std::function<bool()> consentTest;

    [[nodiscard]] static ConsentStage passThrough();
};
