#include "utils/json_read.h"

#include "utils/instant.h"
#include "utils/text.h"

#include <limits>

namespace JsonRead {

namespace {

// Hexadecimal digits, accumulated without overflowing 64 bits; a negative number may reach the minimum.
std::optional<qint64> parsedHexDigits(QStringView digits, bool negative)
{
    if (digits.isEmpty())
        return std::nullopt;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        quint64 digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return std::nullopt;
        if (value > (limit - digit) / 16)
            return std::nullopt;
        value = value * 16 + digit;
    }
    // Two's complement wrap is defined since C++20 and gives INT64_MIN for 2^63.
    return negative ? qint64(0 - value) : qint64(value);
}

// A decimal integer text (Text::parseDecimalInt) or a "0x" hexadecimal one, either with a sign.
std::optional<qint64> parsedIntText(QStringView text)
{
    const QStringView trimmed = Text::trimView(text);
    QStringView rest = trimmed;
    bool negative = false;
    if (rest.startsWith(u'+') || rest.startsWith(u'-')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    if (rest.size() > 2 && rest.front() == u'0' && (rest[1] == u'x' || rest[1] == u'X'))
        return parsedHexDigits(rest.mid(2), negative);
    return Text::parseDecimalInt(trimmed);
}

const Json &emptyObject()
{
    static const Json empty = Json::object();
    return empty;
}

} // namespace

const Json *findPresent(const Json &object, std::string_view key)
{
    const Json *field = find(object, key);
    return field && !field->is_null() ? field : nullptr;
}

const Json *firstPresent(const Json &object, std::initializer_list<std::string_view> keys)
{
    for (const std::string_view key : keys) {
        if (const Json *field = findPresent(object, key))
            return field;
    }
    return nullptr;
}

const Json &fieldOrNull(const Json &object, std::string_view key)
{
    static const Json kNull;
    const Json *field = find(object, key);
    return field ? *field : kNull;
}

std::optional<qint64> toParsedInt(const Json &value)
{
    if (value.is_null() || value.is_discarded() || value.is_boolean())
        return std::nullopt;
    return parsedIntText(textForm(value));
}

std::optional<qint64> toParsedInt(const Json &object, std::string_view key)
{
    const Json *field = findPresent(object, key);
    return field ? toParsedInt(*field) : std::nullopt;
}

qint64 lenientParsedInt(const Json &value, qint64 fallback)
{
    return toParsedInt(value).value_or(fallback);
}

qint64 lenientParsedInt(const Json &object, std::string_view key, qint64 fallback)
{
    return toParsedInt(object, key).value_or(fallback);
}

std::optional<qint64> optionalParsedInt(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    return lenientParsedInt(value);
}

qint64 lenientIntRefusingFloats(const Json &value, qint64 fallback)
{
    if (value.is_null() || value.is_discarded())
        return fallback;
    return Text::parseDecimalInt(textForm(value)).value_or(fallback);
}

bool lenientTrueOnly(const Json &value)
{
    return value.is_boolean() && value.get<bool>();
}

bool lenientTrueOnly(const Json &object, std::string_view key)
{
    const Json *field = find(object, key);
    return field && lenientTrueOnly(*field);
}

bool lenientTrueOrOne(const Json &object, std::string_view key)
{
    const Json *field = find(object, key);
    if (field && field->is_boolean())
        return field->get<bool>();
    return numberEquals(object, key, 1);
}

bool lenientTrueOrOneText(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() == 1.0;
    if (value.is_null() || value.is_discarded())
        return false;
    return textForm(value) == QLatin1String("1");
}

bool lenientTrueOrOneText(const Json &object, std::string_view key)
{
    const Json *field = find(object, key);
    return field && lenientTrueOrOneText(*field);
}

std::optional<QString> optionalText(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    return textForm(value);
}

QString lenientText(const Json &value)
{
    return optionalText(value).value_or(QString());
}

QString lenientText(const Json &object, std::string_view key, const QString &fallback)
{
    return optionalText(object, key).value_or(fallback);
}

std::optional<QString> nonEmptyText(const Json &value)
{
    std::optional<QString> text = optionalText(value);
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> nonEmptyText(const Json &object, std::string_view key)
{
    const Json *field = find(object, key);
    return field ? nonEmptyText(*field) : std::nullopt;
}

QString firstTrimmedString(const Json &object, std::initializer_list<std::string_view> keys)
{
    for (const std::string_view key : keys) {
        const QString text = Text::trim(lenientString(object, key));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QStringList lenientStringElements(const Json &value)
{
    QStringList texts;
    if (!value.is_array())
        return texts;
    for (const Json &element : value) {
        if (element.is_string())
            texts.append(fromStd(element.get_ref<const std::string &>()));
    }
    return texts;
}

const Json &lenientObjectView(const Json &value)
{
    return value.is_object() ? value : emptyObject();
}

const Json &lenientObjectView(const Json &object, std::string_view key)
{
    const Json *field = find(object, key);
    return field ? lenientObjectView(*field) : emptyObject();
}

std::optional<Instant> lenientInstant(const Json &value)
{
    const std::optional<QString> text = optionalText(value);
    return text ? Instant::parseIso(*text) : std::nullopt;
}

std::optional<Instant> lenientInstant(const Json &object, std::string_view key)
{
    const Json *field = find(object, key);
    return field ? lenientInstant(*field) : std::nullopt;
}

std::optional<Instant> lenientTrimmedInstant(const Json &value)
{
    const std::optional<QString> text = optionalText(value);
    return text ? Instant::parseIso(text->trimmed()) : std::nullopt;
}

bool requireBool(const Json &object, std::string_view key, const char *message)
{
    const Json *field = find(object, key);
    if (!field || !field->is_boolean())
        throw JsonFormatError(message);
    return field->get<bool>();
}

QString requireNonEmptyString(const Json &object, std::string_view key, const char *message)
{
    const Json *field = find(object, key);
    if (!field || !field->is_string() || field->get_ref<const std::string &>().empty())
        throw JsonFormatError(message);
    return fromStd(field->get_ref<const std::string &>());
}

} // namespace JsonRead
