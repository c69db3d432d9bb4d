#pragma once

#include "models/legal/legal_release_binding.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QString>

#include <memory>
#include <optional>

// One remote legal update: a newer release of the legal documents the service published for one consent scope,
// either to be accepted or only acknowledged (a notice). Immutable and built only by `parse`, which checks it
// against the release shipped with this build; copies share one record.
class RemoteLegalUpdate final {
public:
    // Validates one update object of the list (or of the cache) against the shipped release. None when it is
    // not for this environment, build or platform, or not yet effective at `now`; ClientError::legalFormat when it is
    // malformed (also the release format errors of LegalReleaseBinding::fromJson).
    [[nodiscard]] static std::optional<RemoteLegalUpdate> parse(
        const Json &object, const LegalReleaseBinding &shipped, Instant now);

    // Lower-case hexadecimal SHA-256 of the compact JSON of the object with every object's keys sorted by UTF-16
    // code units, at any depth: two objects with the same content in another key order share it.
    [[nodiscard]] static QString fingerprintOf(const Json &object);

    // The slot an update of this scope lives in: its scope when it asks for consent, else "notice".
    [[nodiscard]] static QString slotOf(const QString &scope, bool requiresConsent);

    // {"event_id", "release_id", "environment", "accepted": true, "documents": [{"type", "revision", "sha256"}]}.
    [[nodiscard]] Json proof(const QString &eventId) const;

    // The object as received, before "platform" and "channel" were set: what the cache keeps.
    [[nodiscard]] const Json &manifest() const { return m_data->manifest; }
    [[nodiscard]] const LegalReleaseBinding &release() const { return m_data->release; }
    [[nodiscard]] qint64 sequence() const { return m_data->sequence; }
    [[nodiscard]] const QString &scope() const { return m_data->scope; }
    [[nodiscard]] bool requiresConsent() const { return m_data->requiresConsent; }
    // Identity of this exact object; never stored and never sent.
    [[nodiscard]] const QString &fingerprint() const { return m_data->fingerprint; }
    [[nodiscard]] QString slot() const { return slotOf(scope(), requiresConsent()); }
    // The release's legal version; `parse` guarantees there is one.
    [[nodiscard]] int legalVersion() const { return release().legalVersion().value_or(0); }

private:
    struct Data {
        Json manifest;
        LegalReleaseBinding release;
        qint64 sequence;
        QString scope;
        bool requiresConsent;
        QString fingerprint;
    };

    explicit RemoteLegalUpdate(std::shared_ptr<const Data> data)
        : m_data(std::move(data))
    {
    }

    std::shared_ptr<const Data> m_data;
};
