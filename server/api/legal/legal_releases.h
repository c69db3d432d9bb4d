#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The legal releases the platform knows (the shipped release of each client build and the remote updates it
// publishes), from the sample world's "legal" document: the digests a consent proof must name, and the texts of
// the documents, served on the legal web address.
class LegalReleases final {
public:
    explicit LegalReleases(Json world);

    // A consent proof {"event_id","release_id","environment","accepted","documents"} of a known release: the
    // base consent ("bootstrap") to a shipped release or to a bootstrap update, or, for another scope, an
    // update of that scope that asks for consent.
    [[nodiscard]] bool acceptsProof(const Json &proof, const QString &scope = QStringLiteral("bootstrap")) const;
    // The sign-in consent list [{"document_type","document_version","accepted"}]: both documents of one known
    // release, each accepted.
    [[nodiscard]] bool acceptsLoginConsents(const Json &consents) const;
    // The remote updates that apply to a client build and platform, as published.
    [[nodiscard]] Json updatesFor(const QString &clientReleaseId, const QString &platform) const;
    // The HTML bytes of a document by its revision, or nullopt for one the platform does not publish.
    [[nodiscard]] static std::optional<QByteArray> documentBytes(const QString &revision);

private:
    // The release objects a proof of the scope may name, each with its "legal_release_id" and "documents".
    [[nodiscard]] QList<Json> releasesFor(const QString &scope) const;

    Json m_world;
};
