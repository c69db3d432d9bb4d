#pragma once

#include "utils/client_error.h"
#include "utils/json.h"
#include "utils/json_format_error.h"
#include "utils/json_type_error.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

class Instant;

// Readers for decoded JSON. The server's fields are loosely typed ("7", 7 and 7.0 all occur), so the
// lenient readers accept every reasonable spelling with a fixed fallback; the strict readers are for
// records where a missing or mistyped field must fail (they throw JsonFormatError naming the field).
// Every reader that takes a key accepts any value as the container: a non-object reads as absent.
namespace JsonRead {

// The field, or nullptr when `object` is not an object or lacks the key (or holds a discarded value).
[[nodiscard]] const Json *find(const Json &object, std::string_view key);
const Json *find(const Json &&object, std::string_view key) = delete;

// The field when it is present and not null, else nullptr.
[[nodiscard]] const Json *findPresent(const Json &object, std::string_view key);
const Json *findPresent(const Json &&object, std::string_view key) = delete;
// The first of the keys whose value is present and not null, or nullptr.
[[nodiscard]] const Json *firstPresent(const Json &object, std::initializer_list<std::string_view> keys);
const Json *firstPresent(const Json &&object, std::initializer_list<std::string_view> keys) = delete;
// The field, or a JSON null when `object` is not an object or lacks the key.
[[nodiscard]] const Json &fieldOrNull(const Json &object, std::string_view key);
const Json &fieldOrNull(const Json &&object, std::string_view key) = delete;

// An integer as it is; any other number truncated toward zero (none when not finite or outside
// 64 bits); anything else the decimal integer of its text form, surrounding white space ignored.
[[nodiscard]] std::optional<qint64> toInt(const Json &value);
[[nodiscard]] std::optional<qint64> toInt(const Json &object, std::string_view key);
// A number as it is; a text holding a finite decimal number ("1.5", " -2e3 "); else none.
[[nodiscard]] std::optional<double> toDouble(const Json &value);

// The text form of a value: strings as they are, numbers as the server's own runtime prints them
// (3.0 stays "3.0", 1e21 is "1e+21"), "true"/"false"/"null", arrays and objects as compact JSON.
[[nodiscard]] QString textForm(const Json &value);
[[nodiscard]] QString doubleText(double value);
// The text form of a field, or none when it is absent or null.
[[nodiscard]] std::optional<QString> optionalText(const Json &object, std::string_view key);

// Lenient readers: absent, null or unreadable fields give the fallback.
[[nodiscard]] qint64 lenientInt(const Json &object, std::string_view key, qint64 fallback = 0);
[[nodiscard]] double lenientDouble(const Json &object, std::string_view key, double fallback = 0.0);
// true, 1 and "1"/"true" are true; false, 0 and "0"/"false" are false; anything else is the fallback.
[[nodiscard]] bool lenientBool(const Json &object, std::string_view key, bool fallback = false);
// Strings as they are, numbers and booleans in their text form; null, arrays and objects give the fallback.
[[nodiscard]] QString lenientString(const Json &object, std::string_view key, const QString &fallback = {});
// The strings, numbers and booleans of an array field in their text form; other elements are skipped.
[[nodiscard]] QStringList lenientStringList(const Json &object, std::string_view key);
// The object field, or an empty object.
[[nodiscard]] Json lenientObject(const Json &object, std::string_view key);

// Strict readers: throw JsonFormatError when the field is absent or of another type. Integers must be
// JSON integers (7.0 is refused); doubles accept any number.
[[nodiscard]] QString requireString(const Json &object, std::string_view key);
[[nodiscard]] qint64 requireInt(const Json &object, std::string_view key);
[[nodiscard]] bool requireBool(const Json &object, std::string_view key);
[[nodiscard]] double requireDouble(const Json &object, std::string_view key);
[[nodiscard]] const Json &requireObject(const Json &object, std::string_view key);
[[nodiscard]] const Json &requireArray(const Json &object, std::string_view key);
const Json &requireObject(const Json &&object, std::string_view key) = delete;
const Json &requireArray(const Json &&object, std::string_view key) = delete;

// Strict readers of optional fields: absent or null give none, another type throws JsonFormatError.
[[nodiscard]] std::optional<QString> optionalStringStrict(const Json &object, std::string_view key);
[[nodiscard]] std::optional<qint64> optionalIntStrict(const Json &object, std::string_view key);
[[nodiscard]] std::optional<bool> optionalBoolStrict(const Json &object, std::string_view key);
[[nodiscard]] std::optional<double> optionalDoubleStrict(const Json &object, std::string_view key);
[[nodiscard]] std::optional<Json> optionalObjectStrict(const Json &object, std::string_view key);
[[nodiscard]] std::optional<Json> optionalArrayStrict(const Json &object, std::string_view key);

// More lenient readers, each with its own rule.
// The object elements of an array field; other elements are skipped.
[[nodiscard]] QList<Json> lenientObjectList(const Json &object, std::string_view key);
// The text form of every element of an array field, nothing skipped (null becomes "null").
[[nodiscard]] QStringList textFormList(const Json &object, std::string_view key);
// The field's text form parsed as a whole decimal integer ("42", 42), else the fallback: unlike lenientInt a JSON
// float is refused, so 42.0 and "4.2" give the fallback.
[[nodiscard]] qint64 lenientIntRefusingFloats(const Json &object, std::string_view key, qint64 fallback = 0);
// True only for true or a text form spelling "true" in any case ("TRUE"); 1, "1" and anything else are false.
[[nodiscard]] bool trueOrTrueText(const Json &object, std::string_view key);
// The field when it is a JSON string; anything else (7, true, null) is none.
[[nodiscard]] std::optional<QString> stringOrNone(const Json &object, std::string_view key);
// Whether the field is a JSON number equal to `expected` (1 and 1.0 alike); a text holding the number is not.
[[nodiscard]] bool numberEquals(const Json &object, std::string_view key, qint64 expected);

// Trimmed texts: a JSON string that is not empty and has no leading or trailing white space (Unicode White_Space
// or U+FEFF), so " prod" and "" are refused rather than trimmed.
[[nodiscard]] bool isTrimmedText(const Json &value);
// The trimmed text under `key`; otherwise a format ClientError of `domain`, "Missing or invalid " and the key.
[[nodiscard]] QString requireTrimmedText(const Json &object, std::string_view key, ClientError::Domain domain);

// Typed readers: absent or null give the fallback, a value of another type throws JsonTypeError naming the
// field. A container that is not an object reads as absent.
[[nodiscard]] std::optional<QString> typedOptionalString(const Json &object, std::string_view key);
// Absent or null throw as well.
[[nodiscard]] QString typedRequiredString(const Json &object, std::string_view key);
[[nodiscard]] bool typedBool(const Json &object, std::string_view key);
// Any JSON number, truncated toward zero (0 when absent); a float that is not finite or past 9.2e18 throws.
[[nodiscard]] qint64 typedTruncatedInt(const Json &object, std::string_view key);
// An array of strings only; any other element throws.
[[nodiscard]] QStringList typedStringList(const Json &object, std::string_view key);

// Integers spelt as text the way the server's runtime parses them: the text form, white space around it ignored,
// an optional sign, then decimal digits or "0x" and hexadecimal digits, within 64 bits. A fraction is no integer
// (12.5, 12.0 and "12.0" fail), nor is a boolean, null or any other word.
[[nodiscard]] std::optional<qint64> toParsedInt(const Json &value);
[[nodiscard]] std::optional<qint64> toParsedInt(const Json &object, std::string_view key);
[[nodiscard]] qint64 lenientParsedInt(const Json &value, qint64 fallback = 0);
[[nodiscard]] qint64 lenientParsedInt(const Json &object, std::string_view key, qint64 fallback = 0);
// None for null; otherwise lenientParsedInt (so "abc" is 0, not none).
[[nodiscard]] std::optional<qint64> optionalParsedInt(const Json &value);
// lenientIntRefusingFloats of a value: the text form of anything but null as a whole decimal integer.
[[nodiscard]] qint64 lenientIntRefusingFloats(const Json &value, qint64 fallback = 0);

// Flags, each with its own rule; an absent field is false.
// True only for the JSON true.
[[nodiscard]] bool lenientTrueOnly(const Json &value);
[[nodiscard]] bool lenientTrueOnly(const Json &object, std::string_view key);
// The JSON boolean as it is, or a number equal to 1 (1 and 1.0); texts are false.
[[nodiscard]] bool lenientTrueOrOne(const Json &object, std::string_view key);
// As lenientTrueOrOne, or a value whose text form is "1"; the text "true" is false.
[[nodiscard]] bool lenientTrueOrOneText(const Json &value);
[[nodiscard]] bool lenientTrueOrOneText(const Json &object, std::string_view key);

// Texts, each with its own rule.
// None for null; otherwise the text form.
[[nodiscard]] std::optional<QString> optionalText(const Json &value);
// The text form; "" (or the fallback of a field) for an absent or null value.
[[nodiscard]] QString lenientText(const Json &value);
[[nodiscard]] QString lenientText(const Json &object, std::string_view key, const QString &fallback = {});
// The text form, or none when it is absent, null or empty (white space alone is text).
[[nodiscard]] std::optional<QString> nonEmptyText(const Json &value);
[[nodiscard]] std::optional<QString> nonEmptyText(const Json &object, std::string_view key);
// The first key whose lenientString, trimmed, is not empty, trimmed; "" when none is.
[[nodiscard]] QString firstTrimmedString(const Json &object, std::initializer_list<std::string_view> keys);
// The JSON strings of an array, in order; other elements are skipped and a non-array is empty.
[[nodiscard]] QStringList lenientStringElements(const Json &value);

// The value when it is an object, else an empty object, so every key read from it is absent.
[[nodiscard]] const Json &lenientObjectView(const Json &value);
const Json &lenientObjectView(const Json &&value) = delete;
[[nodiscard]] const Json &lenientObjectView(const Json &object, std::string_view key);
const Json &lenientObjectView(const Json &&object, std::string_view key) = delete;

// Instants: the text form parsed as ISO-8601 (a time without an offset is local); none when absent, null or
// unparsable. The trimmed variant drops white space around the text first.
[[nodiscard]] std::optional<Instant> lenientInstant(const Json &value);
[[nodiscard]] std::optional<Instant> lenientInstant(const Json &object, std::string_view key);
[[nodiscard]] std::optional<Instant> lenientTrimmedInstant(const Json &value);

// Strict readers that fail with a fixed text of their caller: a JSON boolean; a non-empty JSON string.
[[nodiscard]] bool requireBool(const Json &object, std::string_view key, const char *message);
[[nodiscard]] QString requireNonEmptyString(const Json &object, std::string_view key, const char *message);

// Parses a JSON text; throws JsonFormatError (without echoing the input) when it is not valid JSON.
[[nodiscard]] Json parse(QByteArrayView bytes);
// The compact JSON text, non-ASCII characters kept as they are (the same text as Json::dump()).
[[nodiscard]] QString dumpCompact(const Json &value);

[[nodiscard]] QString fromStd(const std::string &text);
[[nodiscard]] std::string toStd(const QString &text);

// The text as a JSON string, or null when there is none.
[[nodiscard]] Json textOrNull(const std::optional<QString> &text);
// The texts as a JSON array of strings.
[[nodiscard]] Json stringArray(const QStringList &texts);

} // namespace JsonRead
