#pragma once

#include "models/legal/legal_document_binding.h"
#include "models/legal/legal_purpose_binding.h"
#include "utils/json.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// One approved set of legal documents with the consent purposes a user agrees to: the release shipped with the
// app, or the release a remote legal update carries. Immutable and built only by `fromJson`, so a release that
// exists has passed every rule; its texts, documents and purposes keep the order of the JSON.
class LegalReleaseBinding final {
public:
    // Key to text, in the order read: the eight required texts, then "legal_version", "app_version", "build_id"
    // and "effective_notice" when present.
    using Texts = QList<std::pair<QString, QString>>;

    // Decodes and validates one release object after the caller set "platform" and "channel". Throws
    // ClientError::legalFormat with the first rule broken; nothing is built partly.
    [[nodiscard]] static LegalReleaseBinding fromJson(const Json &object);

    // Throws ClientError::legalFormat("Legal release does not match this application") unless the release is for the
    // "prod" environment, this platform and this channel.
    void validateIdentity(const QString &channel, const QString &platform) const;

    // Throws ClientError::legalFormat("Legal document integrity failure") unless the release has a document of this
    // type whose digest is the SHA-256 of the bytes. Run before any text of the document is handed out.
    void verifyDocument(const QString &type, QByteArrayView bytes) const;

    // Whether a consent given to this release for `scope` also covers `other`.
    [[nodiscard]] bool sameConsentAs(const LegalReleaseBinding &other, const QString &scope) const;

    [[nodiscard]] const Texts &texts() const { return m_texts; }
    [[nodiscard]] std::optional<QString> text(const QString &key) const;
    [[nodiscard]] const QList<LegalDocumentBinding> &documents() const { return m_documents; }
    [[nodiscard]] std::optional<LegalDocumentBinding> document(const QString &type) const;
    [[nodiscard]] std::optional<LegalDocumentBinding> documentForAsset(const QString &assetPath) const;
    [[nodiscard]] const QList<LegalPurposeBinding> &purposes() const { return m_purposes; }
    [[nodiscard]] std::optional<LegalPurposeBinding> purpose(const QString &id) const;

    [[nodiscard]] QString environment() const;
    [[nodiscard]] QString consentSet() const;
    [[nodiscard]] QString releaseId() const;
    [[nodiscard]] QString clientReleaseId() const;
    [[nodiscard]] QString platform() const;
    [[nodiscard]] QString channel() const;
    [[nodiscard]] QString changeSummary() const;
    [[nodiscard]] std::optional<QString> effectiveNotice() const;
    // The integer value of "legal_version", or none when the release has none.
    [[nodiscard]] std::optional<int> legalVersion() const;
    // "effective_at" as microseconds since the Unix epoch, and as a UTC date-time (milliseconds).
    [[nodiscard]] qint64 effectiveAtMicros() const { return m_effectiveAtMicros; }
    [[nodiscard]] QDateTime effectiveAt() const;

private:
    LegalReleaseBinding(Texts texts, QList<LegalDocumentBinding> documents, QList<LegalPurposeBinding> purposes,
                        qint64 effectiveAtMicros);

    Texts m_texts;
    QList<LegalDocumentBinding> m_documents;
    QList<LegalPurposeBinding> m_purposes;
    qint64 m_effectiveAtMicros = 0;
};
