#include "models/legal/legal_document_binding.h"

#include "utils/client_error.h"
#include "utils/json_read.h"

#include <QStringView>

#include <algorithm>

namespace {

// Both shapes are checked by hand: every start decodes the shipped release before its first window, and a regular
// expression there would compile (and bring in) the expression engine for two fixed shapes. Whole strings only.
bool isLowerHexDigest(QStringView text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

// "assets/legal/releases/<name>.html" with a name of letters, digits, "_" and "-": no folder and no dot in it.
bool isLegalReleaseAsset(QStringView text)
{
    constexpr QStringView folder = u"assets/legal/releases/";
    constexpr QStringView extension = u".html";
    if (text.size() <= folder.size() + extension.size() || !text.startsWith(folder) || !text.endsWith(extension))
        return false;
    const QStringView name = text.sliced(folder.size(), text.size() - folder.size() - extension.size());
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
            || c == u'-';
    });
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
    if (!isLowerHexDigest(sha256) || !isLegalReleaseAsset(asset))
        throw ClientError::legalFormat(QStringLiteral("Invalid document reference"));
    return LegalDocumentBinding(std::move(type), std::move(revision), std::move(sha256), std::move(asset));
}
