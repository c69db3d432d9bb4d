/*
 * Reads loosely typed JSON values as integers, doubles and texts, and converts between JSON, raw
 * bytes, Qt strings and standard strings. The forms taking an object and a key fetch the field
 * through fieldOrNull and hand it to the form taking a value, so an absent field follows the rule
 * for null. Integer readers that accept texts turn the value into its textForm and parse that,
 * which means the way doubleText prints a float decides whether it can pass as an integer. The one
 * object shared between calls is a constant null, so no order of calls is needed.
 */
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
    // Each step moves i over one part of the grammar, and the text passes only if i ends at its
    // size: "12abc" stops at 2 and fails.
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
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "+"
    // fail.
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
    // The bytes must stay in this local for as long as s, which is only a view into them.
    const QByteArray utf8 = Text::trimView(text).toUtf8();
    std::string_view s(utf8.constData(), size_t(utf8.size()));
    if (!isDecimalNumber(s))
        return std::nullopt;
    // from_chars takes a leading minus but no plus. The grammar check has already ruled out an
    // empty text, which front() could not handle.
    if (s.front() == '+')
        s.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // A well-formed text can still be out of range: "1e999" passes the grammar check and is
    // refused here.
    if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool isInt64(const Json &value)
{
    // is_number_integer holds for signed and unsigned storage alike, and the parser stores
    // non-negative integers as unsigned. Only those can exceed the signed maximum, so 2^63 is
    // refused here.
    return value.is_number_integer()
        && (!value.is_number_unsigned() || value.get<quint64>() <= quint64(std::numeric_limits<qint64>::max()));
}

// Hexadecimal digits, accumulated without overflowing 64 bits; a negative number may reach the minimum.
std::optional<qint64> parsedHexDigits(QStringView digits, bool negative)
{
    if (digits.isEmpty())
        return std::nullopt;
    // The magnitude is built unsigned. A negative number may reach 2^63, one more than a positive
    // one, because INT64_MIN has no positive counterpart.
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
        // Tests value * 16 + digit <= limit without computing the product, which could overflow.
        // For a positive number, value 2^59 - 1 with digit 15 just passes and gives 2^63 - 1,
        // while value 2^59 fails even with digit 0.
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
    // "-0x1A" leaves "0x1A" after the sign, and its digits "1A" give -26. A bare "0x" is too short
    // for this branch and goes to the decimal parser.
    if (rest.size() > 2 && rest.front() == u'0' && (rest[1] == u'x' || rest[1] == u'X'))
        return parsedHexDigits(rest.mid(2), negative);
    // The decimal parser gets the text with its sign still on, so the sign stripped above is not
    // lost.
    return Text::parseDecimalInt(trimmed);
}

// The number as the server's runtime prints it (3.0 stays "3.0", 1e21 is "1e+21").
QString doubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Both zeros compare equal to 0, so the sign bit has to tell them apart. The digit layout
    // below can then rely on a nonzero first digit.
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits; the layout below follows the runtime that wrote the server's
    // texts: plain decimals for magnitudes in [1e-6, 1e21), else one digit, fraction and exponent.
    char buffer[64];
    // The shortest scientific form of a double has at most 17 digits plus sign, point and
    // exponent, so 64 bytes suffice and the error code needs no check.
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
    // from_chars refuses a leading plus, so the sign is taken off and applied afterwards.
    if (exponentText.front() == '+' || exponentText.front() == '-')
        exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    if (negativeExponent)
        exponent = -exponent;

    // k is the number of digits and n the place of the decimal point. 1234.5 arrives as
    // "1.2345e+03", so digits is "12345", k is 5 and n is 4.
    const int k = int(digits.size());
    const int n = exponent + 1; // value = 0.digits * 10^n
    std::string out = negative ? "-" : "";
    if (k <= n && n <= 21) {
        // Whole numbers are padded with zeros up to the point: 1500 has digits "15" and n 4,
        // giving "1500.0". The ".0" keeps a float from reading as a decimal integer later.
        out += digits;
        out.append(size_t(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: "12345" with n 4 becomes "1234.5".
        out += digits.substr(0, size_t(n));
        out += '.';
        out += digits.substr(size_t(n));
    } else if (-6 < n && n <= 0) {
        // Small magnitudes get -n zeros after the point: 0.00015 has digits "15" and n -3, giving
        // "0.00015".
        out += "0.";
        out.append(size_t(-n), '0');
        out += digits;
    } else {
        // The exponent is written without padding: 1e-7 has n -6 and gives "1e-7", where to_chars
        // wrote "1e-07". A single digit gets no point.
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

} // namespace

// Fields.

const Json *find(const Json &object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_discarded())
        return nullptr;
    // The pointer leads into the object itself, so it is good only while the object lives and the
    // field is not removed.
    return &*it;
}

const Json *findPresent(const Json &object, std::string_view key)
{
    const Json *field = find(object, key);
    return field && !field->is_null() ? field : nullptr;
}

const Json *firstPresent(const Json &object, std::initializer_list<std::string_view> keys)
{
    // The order of the keys is their priority. A null under an earlier key does not end the
    // search, but false, 0 and "" count as present.
    for (const std::string_view key : keys) {
        if (const Json *field = findPresent(object, key))
            return field;
    }
    return nullptr;
}

const Json &fieldOrNull(const Json &object, std::string_view key)
{
    // Static, so the returned reference stays valid after the call when the field is absent.
    static const Json kNull;
    const Json *field = find(object, key);
    return field ? *field : kNull;
}

// Integers.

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
        // The bounds differ because -2^63 is itself a valid qint64 while 2^63 is not. Casting a
        // double outside them would be undefined behaviour. -7.9 has become -7 by now.
        if (!std::isfinite(truncated) || truncated < -kTwoPow63 || truncated >= kTwoPow63)
            return std::nullopt;
        return qint64(truncated);
    }
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    // Without the null check above, an absent field would go to the parser as the word "null".
    return Text::parseDecimalInt(textForm(value));
}

std::optional<qint64> toInt(const Json &object, std::string_view key)
{
    return toInt(fieldOrNull(object, key));
}

qint64 lenientInt(const Json &object, std::string_view key, qint64 fallback)
{
    return toInt(object, key).value_or(fallback);
}

std::optional<qint64> toParsedInt(const Json &value)
{
    if (value.is_null() || value.is_discarded() || value.is_boolean())
        return std::nullopt;
    // Floats are not truncated here: 12.0 becomes "12.0", and its point makes the parse fail.
    return parsedIntText(textForm(value));
}

std::optional<qint64> toParsedInt(const Json &object, std::string_view key)
{
    return toParsedInt(fieldOrNull(object, key));
}

qint64 lenientParsedInt(const Json &value, qint64 fallback)
{
    return toParsedInt(value).value_or(fallback);
}

qint64 lenientParsedInt(const Json &object, std::string_view key, qint64 fallback)
{
    return lenientParsedInt(fieldOrNull(object, key), fallback);
}

qint64 lenientTruncatedOrParsedInt(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Out of range or not finite: no integer to keep.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            return 0;
        // The cutoff of 9.2e18 lies just under 2^63, about 9.223e18, so the cast cannot overflow.
        // toInt accepts floats right up to 2^63.
        return qint64(std::trunc(number));
    }
    return lenientParsedInt(value);
}

qint64 lenientTruncatedOrParsedInt(const Json &object, std::string_view key)
{
    return lenientTruncatedOrParsedInt(fieldOrNull(object, key));
}

std::optional<qint64> optionalTruncatedOrParsedInt(const Json &object, std::string_view key)
{
    const Json *field = findPresent(object, key);
    if (!field)
        return std::nullopt;
    return lenientTruncatedOrParsedInt(*field);
}

std::optional<qint64> optionalParsedInt(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    // Only null and discarded values give none; a present but unparsable value such as "abc" gives
    // the default fallback, 0.
    return lenientParsedInt(value);
}

qint64 lenientIntRefusingFloats(const Json &value, qint64 fallback)
{
    if (value.is_null() || value.is_discarded())
        return fallback;
    return Text::parseDecimalInt(textForm(value)).value_or(fallback);
}

qint64 lenientIntRefusingFloats(const Json &object, std::string_view key, qint64 fallback)
{
    return lenientIntRefusingFloats(fieldOrNull(object, key), fallback);
}

bool numberEquals(const Json &value, qint64 expected)
{
    if (!value.is_number())
        return false;
    if (value.is_number_float())
        return value.get<double>() == static_cast<double>(expected);
    // The sign test comes first because casting -1 to quint64 gives 2^64 - 1, which would then
    // equal an unsigned value of that size.
    if (value.is_number_unsigned())
        return expected >= 0 && value.get<quint64>() == static_cast<quint64>(expected);
    return value.get<qint64>() == expected;
}

bool numberEquals(const Json &object, std::string_view key, qint64 expected)
{
    return numberEquals(fieldOrNull(object, key), expected);
}

// Numbers.

std::optional<double> toDouble(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return parseDecimalDouble(fromStd(value.get_ref<const std::string &>()));
    return std::nullopt;
}

// Texts.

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
    // Null yields a word, not an empty text, so a caller that treats null as absent must test for
    // it first, as optionalText does.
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

// Parsing and writing.

Json parse(QByteArrayView bytes)
{
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::parse_error &error) {
        // nlohmann's own text quotes the input it read; bodies may hold tokens, so only the position is kept.
        throw JsonFormatError("invalid JSON at byte " + std::to_string(error.byte));
    } catch (const Json::exception &error) {
        // Reached for errors that are not syntax errors, such as the out_of_range raised for a
        // number like 1e999. The parse_error handler must stay first, since this base type would
        // catch it too.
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
    // Passing the size keeps text after an embedded NUL.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string toStd(const QString &text)
{
    return text.toStdString();
}

Json textOrNull(const std::optional<QString> &text)
{
    // An empty text stays the JSON string ""; only a missing one becomes null.
    return text ? Json(toStd(*text)) : Json(nullptr);
}

Json stringArray(const QStringList &texts)
{
    // Starting from an explicit array makes an empty list come out as [] and not null.
    Json array = Json::array();
    for (const QString &text : texts)
        array.push_back(toStd(text));
    return array;
}

} // namespace JsonRead
