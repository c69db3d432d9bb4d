#pragma once

#include "utils/json.h"

#include <QString>

// One document of a legal release: which document it is, its revision, the SHA-256 its bytes must have and the
// asset it is shipped as. Built only from a validated JSON object.
class LegalDocumentBinding final {
public:
    // Reads "type", "revision", "sha256" and "asset" as texts in that order, then checks the digest and the
    // asset path ("Invalid document reference").
    [[nodiscard]] static LegalDocumentBinding fromJson(const Json &object);

    [[nodiscard]] const QString &type() const { return m_type; }
    [[nodiscard]] const QString &revision() const { return m_revision; }
    // 64 lower-case hexadecimal digits.
    [[nodiscard]] const QString &sha256() const { return m_sha256; }
    // "assets/legal/releases/<name>.html".
    [[nodiscard]] const QString &asset() const { return m_asset; }

    friend bool operator==(const LegalDocumentBinding &, const LegalDocumentBinding &) = default;

private:
    LegalDocumentBinding(QString type, QString revision, QString sha256, QString asset);

    QString m_type;
    QString m_revision;
    QString m_sha256;
    QString m_asset;
};
