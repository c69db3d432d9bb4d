#include "models/im/im_content_share.h"

#include "models/im/im_json_fields.h"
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
    static const QRegularExpression pattern = Regex::anchored(QStringLiteral("[1-9][0-9]{0,15}"));
    return Regex::fullMatch(pattern, id) && id.toLongLong() <= kMaxSafeInteger;
}

bool isValidOrigin(const QString &origin)
{
    const QUrl url(origin, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty()
        && url.port(kHttpsPort) == kHttpsPort && !url.hasQuery() && !url.hasFragment()
        && ImJsonFields::originOf(url) == origin;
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
    if (!value.is_object() || !ImJsonFields::numberEquals(value, "version", 1))
        return std::nullopt;
    auto type = ImJsonFields::string(value, "type");
    auto id = ImJsonFields::string(value, "id");
    auto origin = ImJsonFields::string(value, "origin");
    if (!type || !id || !origin)
        return std::nullopt;
    ImContentShare share { *type, *id, *origin, std::nullopt };
    if (const Json *preview = JsonRead::find(value, "preview"))
        share.preview = ImSharePreview::tryDecode(*preview);
    if (!share.isValid())
        return std::nullopt;
    return share;
}
