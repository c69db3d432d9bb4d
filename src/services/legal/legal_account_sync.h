#pragma once

#include "config/app_config.h"
#include "platform/session/auth_token_snapshot.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Clock;
class DiagnosticErrors;
class LegalRuntime;
class SessionPersistence;

// What the start-up consent upload is wired to; the defaults are those of this build.
struct LegalAccountSyncSetup final {
    // The start's legal runtime, whose consent proof is uploaded. Required.
    std::shared_ptr<LegalRuntime> legal;
    // Where a refreshed session is committed and an invalid one cleared. None: the secure-store persistence of
    // this build's environment and API base.
    std::shared_ptr<SessionPersistence> persistence;
    AppConfig config = AppConfig::current();
    // None: the system clock.
    Clock *clock = nullptr;
    // Where the upload's API errors are recorded for the diagnostics report. None: a log of the upload's own.
    std::shared_ptr<DiagnosticErrors> diagnostics;
};

// Uploads the base consent proof for the session restored at start-up, before the app is built, and gives the
// tokens the app starts with: none without a session or when the upload found the session invalid (the stored
// session is cleared); the tokens unchanged when this proof was uploaded for the account before (nothing is
// sent); otherwise the tokens after any refresh. Connection, time-out and server failures are left to the retry.
// A permanent refusal (business code, unauthorized, invalid answer, "accepted" not true) cannot be mended by a
// retry, so it throws a format error of the stored session (ClientError::sessionFormat): the application gate then
// offers "重新登录", which stores the signed-out marker and starts without the refused session.
[[nodiscard]] QCoro::Task<std::optional<AuthTokenSnapshot>> syncLegalAccount(
    QString deviceId, std::optional<AuthTokenSnapshot> tokens, LegalAccountSyncSetup setup);
