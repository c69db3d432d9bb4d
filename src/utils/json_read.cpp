#include "utils/json_read.h"

#include "utils/text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace JsonRead {

namespace {

// [+-] digits [. digits] [e [+-] digits], at least one digit before the exponent. Checked by hand
// because from_chars also takes "inf", "nan" and hexadecimal forms that no record should carry.
bool isDecimalNumber(std::string_view s)
{
    size_t i = 0;
    auto digits = [&] {
        const size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t mantissaDigits = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissaDigits += digits();
    }
    if (mantissaDigits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == s.size();
}

std::optional<double> parseDecimalDouble(QStringView text)
{
    const QByteArray utf8 = Text::trimView(text).toUtf8();
    std::string_view s(utf8.constData(), size_t(utf8.size()));
    if (!isDecimalNumber(s))
        return std::nullopt;
    if (s.front() == '+')
        s.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string quoted(std::string_view key)
{
    return "\"" + std::string(key) + "\"";
}

[[noreturn]] void throwWrongType(std::string_view key, const char *expected, const Json *found)
{
    throw JsonFormatError(
        "field " + quoted(key) + " must be " + expected + " (found " + (found ? found->type_name() : "nothing") + ")");
}

// The field for a strict reader; nullptr when it is absent or null. Throws when `object` is no object.
const Json *strictField(const Json &object, std::string_view key)
{
    if (!object.is_object())
        throw JsonFormatError(
            "expected a JSON object holding field " + quoted(key) + " (found " + object.type_name() + ")");
    const Json *field = find(object, key);
    return field && !field->is_null() ? field : nullptr;
}

const Json &requiredField(const Json &object, std::string_view key, const char *expected)
{
    const Json *field = strictField(object, key);
    if (!field)
        throwWrongType(key, expected, find(object, key));
    return *field;
}

bool isInt64(const Json &value)
{
    return value.is_number_integer()
        && (!value.is_number_unsigned() || value.get<quint64>() <= quint64(std::numeric_limits<qint64>::max()));
}

std::optional<bool> boolOf(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number()) {
        const double number = value.get<double>();
        if (number == 1)
            return true;
        if (number == 0)
            return false;
        return std::nullopt;
    }
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        if (text == "1" || text == "true")
            return true;
        if (text == "0" || text == "false")
            return false;
    }
    return std::nullopt;
}

} // namespace

const Json *find(const Json &object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_discarded())
        return nullptr;
    return &*it;
}

std::optional<qint64> toInt(const Json &value)
{
    if (value.is_number_integer()) {
        if (!isInt64(value))
            return std::nullopt;
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        const double truncated = std::trunc(value.get<double>());
        // 2^63 is exact as a double; every finite double below it and at or above -2^63 fits.
        constexpr double kTwoPow63 = 9223372036854775808.0;
        if (!std::isfinite(truncated) || truncated < -kTwoPow63 || truncated >= kTwoPow63)
            return std::nullopt;
        return qint64(truncated);
    }
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    return Text::parseDecimalInt(textForm(value));
}

std::optional<qint64> toInt(const Json &object, std::string_view key)
{
    const Json *field = find(object, key);
    return field ? toInt(*field) : std::nullopt;
}

std::optional<double> toDouble(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return parseDecimalDouble(fromStd(value.get_ref<const std::string &>()));
    return std::nullopt;
}

QString doubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits; the layout below follows the runtime that wrote the server's
    // texts: plain decimals for magnitudes in [1e-6, 1e21), else one digit, fraction and exponent.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view scientific(buffer, size_t(result.ptr - buffer));
    const bool negative = scientific.front() == '-';
    if (negative)
        scientific.remove_prefix(1);
    const size_t ePos = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, ePos)) {
        if (c != '.')
            digits += c;
    }
    std::string_view exponentText = scientific.substr(ePos + 1);
    const bool negativeExponent = exponentText.front() == '-';
    if (exponentText.front() == '+' || exponentText.front() == '-')
        exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    if (negativeExponent)
        exponent = -exponent;

    const int k = int(digits.size());
    const int n = exponent + 1; // value = 0.digits * 10^n
    std::string out = negative ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits;
        out.append(size_t(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, size_t(n));
        out += '.';
        out += digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(size_t(-n), '0');
        out += digits;
    } else {
        out += digits.front();
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += n - 1 < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString textForm(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return fromStd(value.get_ref<const std::string &>());
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
        return doubleText(value.get<double>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::null:
    case Json::value_t::discarded:
        return QStringLiteral("null");
    case Json::value_t::array:
    case Json::value_t::object:
    case Json::value_t::binary:
        break;
    }
    return dumpCompact(value);
}

std::optional<QString> optionalText(const Json &object, std::string_view key)
{
    const Json *field = find(object, key);
    return field ? optionalText(*field) : std::nullopt;
}

qint64 lenientInt(const Json &object, std::string_view key, qint64 fallback)
{
    return toInt(object, key).value_or(fallback);
}

double lenientDouble(const Json &object, std::string_view key, double fallback)
{
    const Json *field = find(object, key);
    return field ? toDouble(*field).value_or(fallback) : fallback;
}

bool lenientBool(const Json &object, std::string_view key, bool fallback)
{
    const Json *field = find(object, key);
    return field ? boolOf(*field).value_or(fallback) : fallback;
}

QString lenientString(const Json &object, std::string_view key, const QString &fallback)
{
    const Json *field = find(object, key);
    if (!field || !(field->is_string() || field->is_number() || field->is_boolean()))
        return fallback;
    return textForm(*field);
}

QStringList lenientStringList(const Json &object, std::string_view key)
{
    QStringList list;
    const Json *field = find(object, key);
    if (!field || !field->is_array())
        return list;
    for (const Json &element : *field) {
        if (element.is_string() || element.is_number() || element.is_boolean())
            list.append(textForm(element));
    }
    return list;
}

Json lenientObject(const Json &object, std::string_view key)
{
    const Json *field = find(object, key);
    return field && field->is_object() ? *field : Json::object();
}

QString requireString(const Json &object, std::string_view key)
{
    const Json &field = requiredField(object, key, "a string");
    if (!field.is_string())
        throwWrongType(key, "a string", &field);
    return fromStd(field.get_ref<const std::string &>());
}

qint64 requireInt(const Json &object, std::string_view key)
{
    const Json &field = requiredField(object, key, "an integer");
    if (!isInt64(field))
        throwWrongType(key, "an integer", &field);
    return field.get<qint64>();
}

bool requireBool(const Json &object, std::string_view key)
{
    const Json &field = requiredField(object, key, "a boolean");
    if (!field.is_boolean())
        throwWrongType(key, "a boolean", &field);
    return field.get<bool>();
}

double requireDouble(const Json &object, std::string_view key)
{
    const Json &field = requiredField(object, key, "a number");
    if (!field.is_number())
        throwWrongType(key, "a number", &field);
    return field.get<double>();
}

const Json &requireObject(const Json &object, std::string_view key)
{
    const Json &field = requiredField(object, key, "an object");
    if (!field.is_object())
        throwWrongType(key, "an object", &field);
    return field;
}

const Json &requireArray(const Json &object, std::string_view key)
{
    const Json &field = requiredField(object, key, "an array");
    if (!field.is_array())
        throwWrongType(key, "an array", &field);
    return field;
}

std::optional<QString> optionalStringStrict(const Json &object, std::string_view key)
{
    if (!strictField(object, key))
        return std::nullopt;
    return requireString(object, key);
}

std::optional<qint64> optionalIntStrict(const Json &object, std::string_view key)
{
    if (!strictField(object, key))
        return std::nullopt;
    return requireInt(object, key);
}

std::optional<bool> optionalBoolStrict(const Json &object, std::string_view key)
{
    if (!strictField(object, key))
        return std::nullopt;
    return requireBool(object, key);
}

std::optional<double> optionalDoubleStrict(const Json &object, std::string_view key)
{
    if (!strictField(object, key))
        return std::nullopt;
    return requireDouble(object, key);
}

std::optional<Json> optionalObjectStrict(const Json &object, std::string_view key)
{
    if (!strictField(object, key))
        return std::nullopt;
    return requireObject(object, key);
}

std::optional<Json> optionalArrayStrict(const Json &object, std::string_view key)
{
    if (!strictField(object, key))
        return std::nullopt;
    return requireArray(object, key);
}

Json parse(QByteArrayView bytes)
{
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::parse_error &error) {
        // nlohmann's own text quotes the input it read; bodies may hold tokens, so only the position is kept.
        throw JsonFormatError("invalid JSON at byte " + std::to_string(error.byte));
    } catch (const Json::exception &error) {
        throw JsonFormatError("invalid JSON (error " + std::to_string(error.id) + ")");
    }
}

QString dumpCompact(const Json &value)
{
    // Strings built in code may hold broken UTF-8; replacing it beats throwing from a printer.
    return fromStd(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string toStd(const QString &text)
{
    return text.toStdString();
}

Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(toStd(*text)) : Json(nullptr);
}

Json stringArray(const QStringList &texts)
{
    Json array = Json::array();
    for (const QString &text : texts)
        array.push_back(toStd(text));
    return array;
}

QList<Json> lenientObjectList(const Json &object, std::string_view key)
{
    QList<Json> items;
    const Json *field = find(object, key);
    if (!field || !field->is_array())
        return items;
    for (const Json &element : *field) {
        if (element.is_object())
            items.append(element);
    }
    return items;
}

QStringList textFormList(const Json &object, std::string_view key)
{
    QStringList items;
    const Json *field = find(object, key);
    if (!field || !field->is_array())
        return items;
    for (const Json &element : *field)
        items.append(textForm(element));
    return items;
}

qint64 lenientIntRefusingFloats(const Json &object, std::string_view key, qint64 fallback)
{
    // Through the text form, so 42.0 reads "42.0" and fails to parse instead of being truncated.
    const Json *field = find(object, key);
    return field ? lenientIntRefusingFloats(*field, fallback) : fallback;
}

bool trueOrTrueText(const Json &object, std::string_view key)
{
    const std::optional<QString> text = optionalText(object, key);
    return text && text->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

std::optional<QString> stringOrNone(const Json &object, std::string_view key)
{
    const Json *field = find(object, key);
    if (!field || !field->is_string())
        return std::nullopt;
    return fromStd(field->get_ref<const std::string &>());
}

bool numberEquals(const Json &object, std::string_view key, qint64 expected)
{
    const Json *field = find(object, key);
    if (!field || !field->is_number())
        return false;
    if (field->is_number_float())
        return field->get<double>() == static_cast<double>(expected);
    if (field->is_number_unsigned())
        return expected >= 0 && field->get<quint64>() == static_cast<quint64>(expected);
    return field->get<qint64>() == expected;
}

bool isTrimmedText(const Json &value)
{
    if (!value.is_string())
        return false;
    const QString text = fromStd(value.get_ref<const std::string &>());
    return !text.isEmpty() && !Text::isTrimSpace(text.front().unicode()) && !Text::isTrimSpace(text.back().unicode());
}

QString requireTrimmedText(const Json &object, std::string_view key, ClientError::Domain domain)
{
    const Json *field = find(object, key);
    if (field && isTrimmedText(*field))
        return fromStd(field->get_ref<const std::string &>());
    throw ClientError(domain, ClientError::Kind::Format,
        QStringLiteral("Missing or invalid ") + QLatin1String(key.data(), qsizetype(key.size())), false);
}

} // namespace JsonRead
