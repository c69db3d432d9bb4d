#pragma once

#include "models/legal/legal_release_binding.h"
#include "utils/json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class PreferencesStore;
class RemoteLegalState;

// What a legal runtime is wired to, fixed when it is made.
struct LegalRuntimeSetup final {
    // The process's key-value preferences store; may throw when it cannot be opened. Unset: every operation that
    // needs the store fails with ClientError::legalState("Legal preferences unavailable").
    std::function<std::shared_ptr<PreferencesStore>()> preferences;
    // The bytes of a shipped asset, or none. Unset: the assets built into the executable.
    std::function<std::optional<QByteArray>(const QString &assetPath)> assets;
    // The clock of the effective-date checks and of the remote legal state. Unset: the system clock.
    Clock *clock = nullptr;
};

// The desktop's read of the start-up legal metadata.
struct LegalStartupMetadata final {
    qint64 introGuideVersion = 0;
    std::optional<QString> remoteCache;
};

struct LegalRuntimeState;

// The legal state of one run of the application. `load` verifies the shipped release and every document digest
// and restores the cached remote legal state; afterwards it answers whether consent was given before and is stored
// for the current release, records consent, hands out verified document texts and the consent proofs that sign-in,
// registration, contact matching and feedback send. No legal text leaves it before its digest matched. Every
// failure is thrown (legal ClientErrors, English messages for logs); nothing here shows anything. Each instance
// owns its state: the start-up loaders make one per start and hand it to the container (legalRuntimeProvider).
class LegalRuntime final {
public:
    static inline const QString kPlatform = QStringLiteral("windows");
    static inline const QString kEnvironment = QStringLiteral("prod");
    static inline const QString kChannel = QStringLiteral("prod");
    static inline const QString kReleaseAsset = QStringLiteral("assets/legal/releases/prod.json");

    explicit LegalRuntime(LegalRuntimeSetup setup = {});
    ~LegalRuntime();
    LegalRuntime(const LegalRuntime &) = delete;
    LegalRuntime &operator=(const LegalRuntime &) = delete;

    // Resets the loaded state, then loads, verifies and installs the shipped release and the restored remote legal
    // state. A remote legal cache that cannot be restored is set aside under a quarantine key (see
    // quarantineKey), logged, and the start goes on from the shipped release.
    [[nodiscard]] QCoro::Task<void> load();
    // Any well-formed consent fingerprint stored (also of an older release), or the legacy marker above 0.
    [[nodiscard]] QCoro::Task<bool> hasPreviousConsent();
    // Consent for the current release is stored; confirms explicit consent when it is.
    [[nodiscard]] QCoro::Task<bool> readAccepted();
    // Records consent to the current release (or to the remote "bootstrap" update that replaced it).
    [[nodiscard]] QCoro::Task<void> accept();
    // The text of a document of the current release, after its digest matched.
    [[nodiscard]] QCoro::Task<QString> document(QString assetPath);
    [[nodiscard]] QCoro::Task<QByteArray> bytes(QString assetPath);

    // The consent proof of the current release; ClientError::legalState("Explicit consent required") before consent.
    [[nodiscard]] Json proof() const;
    // {"document_type", "document_version", "accepted": true} per document; the argument must be true.
    [[nodiscard]] QList<Json> consents(bool explicitLoginConsent) const;
    // {"event_id", "purpose", "revision", "accepted": true, "legal_proof"} for an optional purpose the user
    // confirmed; `eventId` defaults to a new UUID v4.
    [[nodiscard]] Json purposeProof(
        const QString &purpose, bool confirmed, const std::optional<QString> &eventId = std::nullopt) const;
    // Compact JSON of {"environment", "release_id", "documents": [[type, revision, sha256]...] by type}.
    [[nodiscard]] std::optional<QString> consentIdentity() const;
    // The base URL with its path replaced by "/api/v2" + path.
    [[nodiscard]] static QString endpoint(const QString &baseUrl, const QString &path);
    // "remote_legal_" + environment + "_" + client release id + "_" + platform.
    [[nodiscard]] static QString cacheKey(const LegalReleaseBinding &release);
    // Where an unreadable remote legal cache is set aside: a key of the same family as the caches of other builds,
    // so acceptance events still pending inside it are found by the historical claim and uploaded.
    [[nodiscard]] static QString quarantineKey(const LegalReleaseBinding &release, qint64 micros);
    [[nodiscard]] QCoro::Task<LegalStartupMetadata> startupMetadata();

    // Read access for the pages, the consent-first messenger and the consent upload.
    [[nodiscard]] bool explicitConsent() const;
    [[nodiscard]] std::optional<QString> consentEventId() const;
    [[nodiscard]] std::optional<LegalReleaseBinding> activeRelease() const;
    [[nodiscard]] std::optional<LegalReleaseBinding> packageRelease() const;
    [[nodiscard]] std::shared_ptr<RemoteLegalState> remoteLegalState() const;
    // The remote legal host installs its networked state while it lives, and clears it only if still its own.
    void installRemoteLegalState(std::shared_ptr<RemoteLegalState> state);
    void clearRemoteLegalState(const RemoteLegalState *ifHeld);
    // The preferences store of the setup.
    [[nodiscard]] std::shared_ptr<PreferencesStore> preferences() const;
    [[nodiscard]] Clock &clock() const;

private:
    // Shared with the coroutines running on it, so that a load still going on when the runtime goes never touches
    // freed state.
    std::shared_ptr<LegalRuntimeState> m_state;
};
