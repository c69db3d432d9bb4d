/*
 * Writes a content share as JSON and reads it back under strict rules. Decoding checks the version
 * first, then the three required strings, and lets isValid() judge the assembled share. Encoding
 * does not validate, so an invalid share is written as it stands and refused when read back.
 */
#include "models/im/im_content_share.h"

#include "utils/json_read.h"
#include "utils/regex.h"

#include <QUrl>

namespace {

constexpr qint64 kMaxSafeInteger = 9007199254740991; // 2^53 - 1: ids pass through JavaScript numbers
constexpr int kHttpsPort = 443;

bool isKnownType(const QString &type)
{
    return type == QLatin1String("post") || type == QLatin1String("creator") || type == QLatin1String("community");
}

bool isValidId(const QString &id)
{
    // At most 16 digits match, so toLongLong() cannot overflow. The limit still has to be
    // compared, since 9007199254740992 also has 16 digits.
    static const QRegularExpression pattern = Regex::anchored(QStringLiteral("[1-9][0-9]{0,15}"));
    return Regex::fullMatch(pattern, id) && id.toLongLong() <= kMaxSafeInteger;
}

// "scheme://host" as browsers write an origin, brackets kept around an IPv6 host.
QString shareOriginOf(const QUrl &url)
{
    const QString host = url.host(QUrl::FullyEncoded);
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return url.scheme() + QLatin1String("://") + shownHost;
}

bool isValidOrigin(const QString &origin)
{
    const QUrl url(origin, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty()
        && url.port(kHttpsPort) == kHttpsPort && !url.hasQuery() && !url.hasFragment() && shareOriginOf(url) == origin;
}

} // namespace

bool ImContentShare::isValid() const
{
    return isKnownType(type) && isValidId(id) && isValidOrigin(origin);
}

Json ImContentShare::toJson() const
{
    Json json = Json::object();
    json["version"] = 1;
    json["type"] = JsonRead::toStd(type);
    json["id"] = JsonRead::toStd(id);
    json["origin"] = JsonRead::toStd(origin);
    if (preview)
        json["preview"] = preview->toJson();
    return json;
}

std::optional<ImContentShare> ImContentShare::tryDecode(const Json &value)
{
    if (!value.is_object() || !JsonRead::numberEquals(value, "version", 1))
        return std::nullopt;
    auto type = JsonRead::stringOrNone(value, "type");
    auto id = JsonRead::stringOrNone(value, "id");
    auto origin = JsonRead::stringOrNone(value, "origin");
    if (!type || !id || !origin)
        return std::nullopt;
    ImContentShare share { *type, *id, *origin, std::nullopt };
    if (const Json *preview = JsonRead::find(value, "preview"))
        share.preview = ImSharePreview::tryDecode(*preview);
    if (!share.isValid())
        return std::nullopt;
    return share;
}
