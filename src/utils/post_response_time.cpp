/*
 * Reads a time from a JSON object, trying the zoned "_utc" twin first and the plain key after it.
 */
#include "utils/post_response_time.h"

#include "utils/json_read.h"
#include "utils/text.h"

#include <QRegularExpression>

#include <string>

std::optional<Instant> postResponseTime(const Json &object, std::string_view key)
{
    static const QRegularExpression zoned(QStringLiteral("(?:[Zz]|[+-][0-9]{2}:?[0-9]{2})\\z"));
    const std::string utcKey = std::string(key) + "_utc";
    if (const Json *utc = JsonRead::find(object, utcKey); utc && utc->is_string()) {
        const QString text = Text::trim(JsonRead::fromStd(utc->get<std::string>()));
        // Without a zone the text would be read as local time, so it is passed over for the plain
        // key.
        if (zoned.match(text).hasMatch()) {
            if (const std::optional<Instant> instant = Instant::parseIso(text))
                return instant;
        }
    }
    const Json *value = JsonRead::find(object, key);
    // A missing key and a JSON null both give none.
    if (!value || value->is_null())
        return std::nullopt;
    return Instant::parseIso(JsonRead::textForm(*value));
}
