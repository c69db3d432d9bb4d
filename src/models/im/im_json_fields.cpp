/*
 * Reads single JSON fields without throwing on a missing key or a wrong type, and formats a URL's
 * origin.
 */
#include "models/im/im_json_fields.h"

#include "utils/json_read.h"

namespace ImJsonFields {

bool numberEquals(const Json &object, std::string_view key, qint64 expected)
{
    const Json *value = JsonRead::find(object, key);
    if (!value || !value->is_number())
        return false;
    if (value->is_number_float())
        return value->get<double>() == static_cast<double>(expected);
    // Without the sign check, -1 would be cast to 18446744073709551615 and equal that unsigned
    // number.
    if (value->is_number_unsigned())
        return expected >= 0 && value->get<std::uint64_t>() == static_cast<std::uint64_t>(expected);
    return value->get<std::int64_t>() == expected;
}

std::optional<QString> string(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return JsonRead::fromStd(value->get<std::string>());
}

QString originOf(const QUrl &url)
{
    const QString host = url.host(QUrl::FullyEncoded);
    // QUrl::host() returns an IPv6 address without brackets, and only such a host contains a
    // colon: "::1" becomes "[::1]".
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return url.scheme() + QLatin1String("://") + shownHost;
}

} // namespace ImJsonFields
