#pragma once

#include "utils/client_error.h"
#include "utils/json.h"
#include "utils/json_format_error.h"
#include "utils/json_type_error.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

class Instant;

// Readers for decoded JSON, grouped by what they give. The server's fields are loosely typed ("7", 7 and 7.0 all
// occur), so each rule below says what it makes of every JSON type, and the rules differ on purpose: 3 and 3.0,
// "1" and "true" read differently where the comment says so.
//
// Every lenient reader is a reader of a value; its form taking an object and a key reads that field, an absent
// field (or a container that is not an object) reading as null. Lenient readers never throw. Strict readers name
// the field in their error and so take the key: the require/optional...Strict readers throw JsonFormatError (a
// container that is not an object as well), the typed... readers JsonTypeError (such a container reads as absent).
namespace JsonRead {

// Fields.
// The field, or nullptr when `object` is not an object or lacks the key (or holds a discarded value).
[[nodiscard]] const Json *find(const Json &object, std::string_view key);
const Json *find(const Json &&object, std::string_view key) = delete;
// The field when it is present and not null, else nullptr.
[[nodiscard]] const Json *findPresent(const Json &object, std::string_view key);
const Json *findPresent(const Json &&object, std::string_view key) = delete;
// The first of the keys whose value is present and not null, or nullptr.
[[nodiscard]] const Json *firstPresent(const Json &object, std::initializer_list<std::string_view> keys);
const Json *firstPresent(const Json &&object, std::initializer_list<std::string_view> keys) = delete;
// The field, or a JSON null when it is absent: the value every field form below reads.
[[nodiscard]] const Json &fieldOrNull(const Json &object, std::string_view key);
const Json &fieldOrNull(const Json &&object, std::string_view key) = delete;

// Integers.
// An integer as it is; any other number truncated toward zero (none when not finite or outside 64 bits); anything
// else the decimal integer of its text form, surrounding white space ignored (booleans, arrays and objects: none).
// The lenient form gives the fallback in place of none.
[[nodiscard]] std::optional<qint64> toInt(const Json &value);
[[nodiscard]] std::optional<qint64> toInt(const Json &object, std::string_view key);
[[nodiscard]] qint64 lenientInt(const Json &object, std::string_view key, qint64 fallback = 0);
// Integers spelt as text the way the server's runtime parses them: the text form, white space around it ignored,
// an optional sign, then decimal digits or "0x" and hexadecimal digits, within 64 bits. A fraction is no integer
// (12.5, 12.0 and "12.0" fail), nor is a boolean, null or any other word. The lenient form gives the fallback in
// place of none; the optional form is none only for null (so "abc" and true are 0).
[[nodiscard]] std::optional<qint64> toParsedInt(const Json &value);
[[nodiscard]] std::optional<qint64> toParsedInt(const Json &object, std::string_view key);
[[nodiscard]] qint64 lenientParsedInt(const Json &value, qint64 fallback = 0);
[[nodiscard]] qint64 lenientParsedInt(const Json &object, std::string_view key, qint64 fallback = 0);
[[nodiscard]] std::optional<qint64> optionalParsedInt(const Json &value);
// The text form of anything but null parsed as a whole decimal integer ("42", 42), else the fallback: a float is
// refused (42.0 and "4.2" give the fallback), and unlike toParsedInt so is hexadecimal ("0x10").
[[nodiscard]] qint64 lenientIntRefusingFloats(const Json &value, qint64 fallback = 0);
[[nodiscard]] qint64 lenientIntRefusingFloats(const Json &object, std::string_view key, qint64 fallback = 0);
// Whether the value is a JSON number equal to `expected` (1 and 1.0 alike); a text holding the number is not.
[[nodiscard]] bool numberEquals(const Json &value, qint64 expected);
[[nodiscard]] bool numberEquals(const Json &object, std::string_view key, qint64 expected);
// A JSON integer as it is, another number truncated toward zero (0 when not finite or past 9.2e18), anything
// else as lenientParsedInt (sign, decimal or "0x" hexadecimal, blanks around ignored); 0 when absent or
// unparsable. The optional form is none only when the field is absent or null.
[[nodiscard]] qint64 lenientTruncatedOrParsedInt(const Json &value);
[[nodiscard]] qint64 lenientTruncatedOrParsedInt(const Json &object, std::string_view key);
[[nodiscard]] std::optional<qint64> optionalTruncatedOrParsedInt(const Json &object, std::string_view key);
// The value when it is a JSON integer within 64 bits; anything else (7.0, "7", null) is none.
[[nodiscard]] std::optional<qint64> integerOrNone(const Json &value);
// Strict: a JSON integer within 64 bits (7.0 and "7" are refused); a count is one of 0 or more.
[[nodiscard]] qint64 requireCount(const Json &object, std::string_view key);
[[nodiscard]] qint64 requireInt(const Json &object, std::string_view key);
[[nodiscard]] std::optional<qint64> optionalIntStrict(const Json &object, std::string_view key);
// Typed: any JSON number, truncated toward zero (0 when absent or null); a float that is not finite or past
// 9.2e18 throws.
[[nodiscard]] qint64 typedTruncatedInt(const Json &object, std::string_view key);

// Numbers.
// A number as it is; a text holding a finite decimal number ("1.5", " -2e3 "); else none.
[[nodiscard]] std::optional<double> toDouble(const Json &value);

// Flags; null, an absent field and every value no rule names are false.
// True only for the JSON true.
[[nodiscard]] bool lenientTrueOnly(const Json &value);
[[nodiscard]] bool lenientTrueOnly(const Json &object, std::string_view key);
// The JSON boolean as it is, or a number equal to 1 (1 and 1.0); texts are false.
[[nodiscard]] bool lenientTrueOrOne(const Json &value);
[[nodiscard]] bool lenientTrueOrOne(const Json &object, std::string_view key);
// As lenientTrueOrOne, or the text "1"; the text "true" is false.
[[nodiscard]] bool lenientTrueOrOneText(const Json &value);
[[nodiscard]] bool lenientTrueOrOneText(const Json &object, std::string_view key);
// True only for true or a text form spelling "true" in any case ("TRUE"); 1, "1" and anything else are false.
[[nodiscard]] bool trueOrTrueText(const Json &value);
[[nodiscard]] bool trueOrTrueText(const Json &object, std::string_view key);
// true, 1 and "1"/"true" are true; false, 0 and "0"/"false" are false; anything else is the fallback.
[[nodiscard]] bool lenientBool(const Json &object, std::string_view key, bool fallback = false);
// Strict: a JSON boolean. The form with a message throws that text of its caller instead of naming the field.
[[nodiscard]] bool requireBool(const Json &object, std::string_view key);
[[nodiscard]] bool requireBool(const Json &object, std::string_view key, const char *message);
[[nodiscard]] std::optional<bool> optionalBoolStrict(const Json &object, std::string_view key);
// Typed: a JSON boolean; false when absent or null.
[[nodiscard]] bool typedBool(const Json &object, std::string_view key);

// Texts.
// The text form of a value: strings as they are, numbers as the server's own runtime prints them (3.0 stays
// "3.0", 1e21 is "1e+21"), "true"/"false"/"null", arrays and objects as compact JSON.
[[nodiscard]] QString textForm(const Json &value);
// The text form, or none for null. The lenient form gives "" (or the fallback of a field) in place of none.
[[nodiscard]] std::optional<QString> optionalText(const Json &value);
[[nodiscard]] std::optional<QString> optionalText(const Json &object, std::string_view key);
[[nodiscard]] QString lenientText(const Json &value);
[[nodiscard]] QString lenientText(const Json &object, std::string_view key, const QString &fallback = {});
// The text form, or none when it is null or empty (white space alone is text).
[[nodiscard]] std::optional<QString> nonEmptyText(const Json &value);
[[nodiscard]] std::optional<QString> nonEmptyText(const Json &object, std::string_view key);
// The text form trimmed (Unicode White_Space and U+FEFF), or none when it is null, absent or trims to nothing.
[[nodiscard]] std::optional<QString> nonEmptyTrimmedText(const Json &value);
[[nodiscard]] std::optional<QString> nonEmptyTrimmedText(const Json &object, std::string_view key);
// Strings as they are, numbers and booleans in their text form; null, arrays and objects give the fallback.
[[nodiscard]] QString lenientString(const Json &object, std::string_view key, const QString &fallback = {});
// The first key whose lenientString, trimmed, is not empty, trimmed; "" when none is.
[[nodiscard]] QString firstTrimmedString(const Json &object, std::initializer_list<std::string_view> keys);
// The value when it is a JSON string; anything else (7, true, null) is none.
[[nodiscard]] std::optional<QString> stringOrNone(const Json &value);
[[nodiscard]] std::optional<QString> stringOrNone(const Json &object, std::string_view key);
// Trimmed texts: a JSON string that is not empty and has no leading or trailing white space (Unicode White_Space
// or U+FEFF), so " prod" and "" are refused rather than trimmed. The required form fails with a format
// ClientError of `domain`, "Missing or invalid " and the key.
[[nodiscard]] bool isTrimmedText(const Json &value);
[[nodiscard]] QString requireTrimmedText(const Json &object, std::string_view key, ClientError::Domain domain);
// Strict: a JSON string.
[[nodiscard]] QString requireString(const Json &object, std::string_view key);
[[nodiscard]] std::optional<QString> optionalStringStrict(const Json &object, std::string_view key);
// Strict with a fixed text of the caller: a non-empty JSON string.
[[nodiscard]] QString requireNonEmptyString(const Json &object, std::string_view key, const char *message);
// Strict: a JSON string that is not blank (empty after trimming Unicode White_Space and U+FEFF); the text is kept
// as given. The form "if present" is none when the field is absent or null, or the container is not an object.
[[nodiscard]] QString requireNonBlankString(const Json &object, std::string_view key);
[[nodiscard]] std::optional<QString> nonBlankStringIfPresent(const Json &object, std::string_view key);
// Strict: a non-blank text equal to the wire text of one enumerator; the first such one in declaration order.
template<class E, std::size_t N>
[[nodiscard]] E requireEnum(const std::pair<E, const char *> (&values)[N], const Json &object, std::string_view key);
// Strict: an object whose members are all non-blank texts, in the object's order.
[[nodiscard]] QList<std::pair<QString, QString>> requireTextMembers(const Json &object, std::string_view key);
// Typed: a JSON string, none when absent or null; the required form throws for those too.
[[nodiscard]] std::optional<QString> typedOptionalString(const Json &object, std::string_view key);
[[nodiscard]] QString typedRequiredString(const Json &object, std::string_view key);

// Lists; a value that is not an array is an empty list.
// The object elements; other elements are skipped.
[[nodiscard]] QList<Json> lenientObjectList(const Json &value);
[[nodiscard]] QList<Json> lenientObjectList(const Json &object, std::string_view key);
// The text form of every element, nothing skipped (null becomes "null").
[[nodiscard]] QStringList textFormList(const Json &value);
[[nodiscard]] QStringList textFormList(const Json &object, std::string_view key);
// The strings, numbers and booleans in their text form; other elements are skipped.
[[nodiscard]] QStringList lenientStringList(const Json &value);
[[nodiscard]] QStringList lenientStringList(const Json &object, std::string_view key);
// The JSON strings, in order; other elements are skipped.
[[nodiscard]] QStringList lenientStringElements(const Json &value);
// Typed: an array of strings only, empty when absent or null; any other element throws.
[[nodiscard]] QStringList typedStringList(const Json &object, std::string_view key);
// Strict: a JSON array.
[[nodiscard]] const Json &requireArray(const Json &object, std::string_view key);
const Json &requireArray(const Json &&object, std::string_view key) = delete;
[[nodiscard]] std::optional<Json> optionalArrayStrict(const Json &object, std::string_view key);

// Objects.
// The value when it is an object, else an empty object, so every key read from it is absent. A temporary gives
// a copy, so the result outlives it.
[[nodiscard]] const Json &lenientObject(const Json &value);
[[nodiscard]] Json lenientObject(const Json &&value);
[[nodiscard]] const Json &lenientObject(const Json &object, std::string_view key);
[[nodiscard]] Json lenientObject(const Json &&object, std::string_view key);
// Strict: a JSON object.
[[nodiscard]] const Json &requireObject(const Json &object, std::string_view key);
const Json &requireObject(const Json &&object, std::string_view key) = delete;
[[nodiscard]] std::optional<Json> optionalObjectStrict(const Json &object, std::string_view key);

// Strict: an ISO-8601 date-time text with a zone designator ("Z" or a numeric offset), held in UTC; the text as
// given (a date-time has no white space around it). The form "if present" is none when the field is absent or
// null, or the container is not an object.
[[nodiscard]] Instant requireZonedInstant(const Json &object, std::string_view key);
[[nodiscard]] std::optional<Instant> zonedInstantIfPresent(const Json &object, std::string_view key);
// Whether a date-time text ends in a zone designator: "Z" or a numeric offset ("+08:00", "+0800", "+08") after
// the time of day.
[[nodiscard]] bool textHasZone(const QString &text);
// Instants: the text form parsed as ISO-8601 (a time without an offset is local); none when null or unparsable.
// The trimmed variant drops white space around the text first.
[[nodiscard]] std::optional<Instant> lenientInstant(const Json &value);
[[nodiscard]] std::optional<Instant> lenientInstant(const Json &object, std::string_view key);
[[nodiscard]] std::optional<Instant> lenientTrimmedInstant(const Json &value);

// The JsonFormatError of a strict rule of the caller's, naming the field: field "key" and the message.
[[noreturn]] void raiseFieldFormatError(std::string_view key, const char *message);

// Parsing and writing.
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

template<class E, std::size_t N>
E requireEnum(const std::pair<E, const char *> (&values)[N], const Json &object, std::string_view key)
{
    const QString wire = requireNonBlankString(object, key);
    for (const auto &[member, text] : values) {
        if (wire == QLatin1String(text))
            return member;
    }
    raiseFieldFormatError(key, "is no known value");
}

} // namespace JsonRead
