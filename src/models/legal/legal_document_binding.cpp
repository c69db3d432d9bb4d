#include "models/legal/legal_document_binding.h"

#include "utils/client_error.h"
#include "utils/json_read.h"

#include <QRegularExpression>

namespace {

// Anchored as a whole: with a bare "$" a digest or path followed by a newline would pass.
const QRegularExpression &digestPattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-f0-9]{64}")));
    return pattern;
}

const QRegularExpression &assetPattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("assets/legal/releases/[A-Za-z0-9_-]+\\.html")));
    return pattern;
}

} // namespace

LegalDocumentBinding::LegalDocumentBinding(QString type, QString revision, QString sha256, QString asset)
    : m_type(std::move(type))
    , m_revision(std::move(revision))
    , m_sha256(std::move(sha256))
    , m_asset(std::move(asset))
{
}

LegalDocumentBinding LegalDocumentBinding::fromJson(const Json &object)
{
    QString type = JsonRead::requireTrimmedText(object, "type", ClientError::Domain::Legal);
    QString revision = JsonRead::requireTrimmedText(object, "revision", ClientError::Domain::Legal);
    QString sha256 = JsonRead::requireTrimmedText(object, "sha256", ClientError::Domain::Legal);
    QString asset = JsonRead::requireTrimmedText(object, "asset", ClientError::Domain::Legal);
    if (!digestPattern().match(sha256).hasMatch() || !assetPattern().match(asset).hasMatch())
        throw ClientError::legalFormat(QStringLiteral("Invalid document reference"));
    return LegalDocumentBinding(std::move(type), std::move(revision), std::move(sha256), std::move(asset));
}
