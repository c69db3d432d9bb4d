#include "models/legal/legal_json_text.h"

#include "models/legal/legal_format_error.h"

namespace {

// The characters a platform trim removes: Unicode White_Space plus the byte-order mark. All lie in the BMP, so
// testing the first and last UTF-16 unit is enough.
bool isTrimmedSpace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0009 && u <= 0x000D) || u == 0x0020 || u == 0x0085 || u == 0x00A0 || u == 0x1680
        || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F
        || u == 0x3000 || u == 0xFEFF;
}

} // namespace

namespace LegalJsonText {

QString fromJsonString(const Json &value)
{
    return QString::fromStdString(value.get_ref<const std::string &>());
}

bool isText(const Json &value)
{
    if (!value.is_string())
        return false;
    const QString text = fromJsonString(value);
    return !text.isEmpty() && !isTrimmedSpace(text.front()) && !isTrimmedSpace(text.back());
}

QString require(const Json &object, const char *key)
{
    if (object.is_object()) {
        const auto found = object.find(key);
        if (found != object.end() && isText(*found))
            return fromJsonString(*found);
    }
    throw LegalFormatError(QStringLiteral("Missing or invalid ") + QLatin1String(key));
}

} // namespace LegalJsonText
