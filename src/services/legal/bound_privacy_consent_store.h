#pragma once

#include "models/legal/legal_release_binding.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The preference access the consent store is given (wired to the preferences store at start-up).
struct ConsentPreferences final {
    // The text under a key, or none.
    std::function<std::optional<QString>(const QString &key)> readText;
    // Stores a text; false when the store reports failure.
    std::function<bool(const QString &key, const QString &value)> writeText;
    // The integer under a key, or none; read only for the legacy consent marker. May be left empty.
    std::function<std::optional<qint64>(const QString &key)> readInteger;
};

// Consent bound to the exact shipped release: what is stored is a fingerprint of the release's identity, its
// document digests and its required purposes, so any change to what the user agreed to invalidates the stored
// consent and brings the consent gate back. Every read and write re-verifies the shipped documents first, so no
// consent is stored or confirmed for files that differ from their digests.
class BoundPrivacyConsentStore final {
public:
    // The bytes of a shipped asset, or none when it is missing.
    using ReadBytes = std::function<std::optional<QByteArray>(const QString &assetPath)>;

    BoundPrivacyConsentStore(LegalReleaseBinding release, ConsentPreferences preferences, ReadBytes bytes);

    // "privacy_bound_consent_" + environment: the fingerprint of the release consented to.
    [[nodiscard]] static QString consentKey(const QString &environment);
    // "legal_event_" + fingerprint: the consent event id of that release on this installation.
    [[nodiscard]] static QString eventKey(const QString &fingerprint);
    // "privacy_consent_version": the integer marker of older builds, read but never written.
    [[nodiscard]] static QString legacyVersionKey();

    // Lower-case hexadecimal SHA-256 of the compact JSON {"environment", "consent_set", "documents":
    // [[type, revision, sha256]...] sorted by type, "required_purposes": [[id, revision]...] sorted by id}.
    // Optional purposes stay out, so adding one keeps a stored consent valid.
    [[nodiscard]] static QString fingerprintOf(const LegalReleaseBinding &release);

    [[nodiscard]] const LegalReleaseBinding &release() const { return m_release; }
    [[nodiscard]] const QString &fingerprint() const { return m_fingerprint; }
    [[nodiscard]] QString key() const { return consentKey(m_release.environment()); }

    // Compares each document's bytes, in release order, with its digest. Throws ClientError::legalFormat("Legal
    // document integrity failure") at the first mismatch and ClientError::legalState("Legal asset missing") for an
    // asset the app does not ship.
    void verifyAssets() const;

    // Verifies the documents, stores the fingerprint and reads it back. Throws ClientError::legalState("Consent write
    // failed") when the store refuses and ("Privacy choice was not persisted") when it kept another value.
    void accept() const;

    // Verifies the documents; true exactly when the stored value is this release's fingerprint.
    [[nodiscard]] bool readAccepted() const;

    // True when any well-formed fingerprint is stored (also an older release's), else when the legacy marker is
    // an integer above 0. Tells a returning user (who sees the change summary) from a first start.
    [[nodiscard]] bool hasPreviousConsent() const;

    // The consent event id of this release: the stored one, else a new UUID v4 stored for next time. Throws
    // ClientError::legalState("Consent event write failed") when the store refuses.
    [[nodiscard]] QString loadEventId() const;

private:
    LegalReleaseBinding m_release;
    ConsentPreferences m_preferences;
    ReadBytes m_bytes;
    QString m_fingerprint;
};
