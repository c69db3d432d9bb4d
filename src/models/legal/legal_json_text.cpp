/*
 * Checks and reads the texts of legal JSON objects.
 */
#include "models/legal/legal_json_text.h"

#include "utils/client_error.h"
#include "utils/text.h"

namespace LegalJsonText {

QString fromJsonString(const Json &value)
{
    // get_ref throws unless the value is a string, so check with isText first.
    return QString::fromStdString(value.get_ref<const std::string &>());
}

bool isText(const Json &value)
{
    if (!value.is_string())
        return false;
    const QString text = fromJsonString(value);
    // The empty test must stand first, because front and back need at least one character.
    return !text.isEmpty() && !Text::isTrimSpace(text.front().unicode()) && !Text::isTrimSpace(text.back().unicode());
}

QString require(const Json &object, const char *key)
{
    if (object.is_object()) {
        const auto found = object.find(key);
        if (found != object.end() && isText(*found))
            return fromJsonString(*found);
    }
    throw ClientError::legalFormat(QStringLiteral("Missing or invalid ") + QLatin1String(key));
}

} // namespace LegalJsonText
