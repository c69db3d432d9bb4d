/*
 * Reads single fields of the publication records and checks texts meant for HTTP headers. text(),
 * textList() and truncatedNumber() fetch their value through publicationField(), which throws for
 * a missing field and for null alike. isTrue() and decimalOrNone() look the field up themselves
 * and answer false or none instead of throwing.
 */
#include "api/post/post_publication_fields.h"

#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <QRegularExpression>

#include <cmath>

namespace {

[[noreturn]] void failPublicationField(const char *what, std::string_view key)
{
    throw JsonFormatError(std::string(what) + ": " + std::string(key));
}

const Json &publicationField(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value || value->is_null())
        failPublicationField("missing field", key);
    return *value;
}

} // namespace

bool PostPublicationFields::isTrue(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

QString PostPublicationFields::text(const Json &object, std::string_view key)
{
    const Json &value = publicationField(object, key);
    if (!value.is_string())
        failPublicationField("field is not text", key);
    return JsonRead::fromStd(value.get<std::string>());
}

QStringList PostPublicationFields::textList(const Json &object, std::string_view key)
{
    const Json &value = publicationField(object, key);
    if (!value.is_array())
        failPublicationField("field is not a list", key);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(value.size()));
    for (const Json &element : value) {
        // One element of another type refuses the whole list; an empty array gives an empty list.
        if (!element.is_string())
            failPublicationField("list element is not text", key);
        texts.append(JsonRead::fromStd(element.get<std::string>()));
    }
    return texts;
}

qint64 PostPublicationFields::truncatedNumber(const Json &object, std::string_view key)
{
    const Json &value = publicationField(object, key);
    if (!value.is_number())
        failPublicationField("field is not a number", key);
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        // 2.9 has become 2 and -2.9 has become -2, while NaN and infinity pass through trunc and
        // are caught here. The bound lies just below 2^63, about 9.22e18, because converting a
        // double outside the qint64 range is undefined.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            failPublicationField("number out of range", key);
        return static_cast<qint64>(number);
    }
    const std::optional<qint64> integer = JsonRead::toInt(value);
    if (!integer)
        failPublicationField("number out of range", key);
    return *integer;
}

std::optional<qint64> PostPublicationFields::decimalOrNone(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    // A float is refused before its text form is looked at, so 42.0 gives none.
    if (!value || value->is_null() || value->is_number_float())
        return std::nullopt;
    // The anchors span the whole text. With "$" in place of "\z", "42" followed by a line break
    // would match too.
    static const QRegularExpression decimal(QStringLiteral("\\A-?[0-9]+\\z"));
    const QString textForm = JsonRead::textForm(*value);
    if (!decimal.match(textForm).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 parsed = textForm.toLongLong(&ok);
    // A run of digits can match the pattern and still exceed 64 bits; the conversion then fails
    // and gives none.
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

bool PostPublicationFields::isHeaderValue(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Besides the control characters this refuses 0x7F and everything beyond ASCII, such as
        // "é" (0xE9).
        if (unit != u'\t' && (unit < 0x20 || unit > 0x7E))
            return false;
    }
    const auto edge = [](QChar c) { return c == u' ' || c == u'\t'; };
    // front() and back() need a text that is not empty, which the first check ensures.
    return !edge(text.front()) && !edge(text.back());
}
