/*
 * Reads single fields out of a decoded JSON object as Qt or plain values, and throws when one does
 * not fit. The strict readers go through strictField and strictFieldOf, which refuse a non-object
 * and raise JsonFormatError. Their optional forms test for presence first, then hand the field to
 * the matching require reader, so a wrong type still throws. The typed readers look fields up with
 * findPresent and raise JsonTypeError instead. Readers that take a message or a domain report in
 * the caller's terms.
 */
#include "utils/json_read.h"

#include "utils/instant.h"
#include "utils/text.h"

#include <QRegularExpression>

#include <cmath>
#include <string>

// The readers that throw when a field is missing or of another type, each naming the field.
namespace JsonRead {

namespace {

std::string quotedKey(std::string_view key)
{
    return "\"" + std::string(key) + "\"";
}

// For a field that holds null, `found` is that value and the text ends "(found null)"; a null
// pointer gives "(found nothing)".
[[noreturn]] void throwWrongType(std::string_view key, const char *expected, const Json *found)
{
    throw JsonFormatError("field " + quotedKey(key) + " must be " + expected + " (found "
        + (found ? found->type_name() : "nothing") + ")");
}

// The field for a strict reader; nullptr when it is absent or null. Throws when `object` is no object.
const Json *strictField(const Json &object, std::string_view key)
{
    if (!object.is_object())
        throw JsonFormatError(
            "expected a JSON object holding field " + quotedKey(key) + " (found " + object.type_name() + ")");
    return findPresent(object, key);
}

// The field for a strict reader that must be present and pass `accepts`.
template <typename Accepts>
const Json &strictFieldOf(const Json &object, std::string_view key, const char *expected, Accepts accepts)
{
    const Json *field = strictField(object, key);
    // strictField answers nullptr for an absent field and for a null one, so find looks again to
    // let the message tell them apart.
    if (!field)
        throwWrongType(key, expected, find(object, key));
    if (!accepts(*field))
        throwWrongType(key, expected, field);
    return *field;
}

// The JSON library keeps 5.0 as a floating-point number, so it is refused here while 5 passes.
bool isStrictInt(const Json &value)
{
    // A JSON integer that toInt keeps (an unsigned one past 64 bits signed it does not).
    return value.is_number_integer() && toInt(value).has_value();
}

[[noreturn]] void throwTypedFieldError(std::string_view key, const char *expected)
{
    throw JsonTypeError("field " + quotedKey(key) + " must be " + expected);
}

} // namespace

bool textHasZone(const QString &text)
{
    // A zone designator ends the text: "Z", or a numeric offset after the time of day.
    if (text.endsWith(QLatin1Char('Z')) || text.endsWith(QLatin1Char('z')))
        return true;
    // The offset must follow a time of day, or the "-05" that ends the plain date "2024-03-05"
    // would count as a zone. "2024-03-05T10:00+02:00" matches through "T10:00", then "+02:00".
    static const QRegularExpression offset(QStringLiteral("[T ][0-9:.]+[+-][0-9]{2}(:?[0-9]{2})?\\z"));
    return offset.match(text).hasMatch();
}

// `message` continues the sentence after the quoted key, as in: field "size" must not be negative.
// Callers rely on this never returning: requireZonedInstant dereferences its optional right after
// it.
void raiseFieldFormatError(std::string_view key, const char *message)
{
    throw JsonFormatError("field " + quotedKey(key) + " " + message);
}

// Integers.

std::optional<qint64> integerOrNone(const Json &value)
{
    // Without this check get would wrap an unsigned value past the signed range:
    // 18446744073709551615 would come out as -1.
    if (!isStrictInt(value))
        return std::nullopt;
    return value.get<qint64>();
}

qint64 requireCount(const Json &object, std::string_view key)
{
    // requireInt has already refused an absent, null or fractional field, so only the sign is left
    // to check; 0 passes.
    const qint64 value = requireInt(object, key);
    if (value < 0)
        raiseFieldFormatError(key, "must not be negative");
    return value;
}

qint64 requireInt(const Json &object, std::string_view key)
{
    return strictFieldOf(object, key, "an integer", isStrictInt).get<qint64>();
}

std::optional<qint64> optionalIntStrict(const Json &object, std::string_view key)
{
    // Only absent and null give none. The second lookup in requireInt applies the type check, so
    // "5" as a text throws.
    if (!strictField(object, key))
        return std::nullopt;
    return requireInt(object, key);
}

qint64 typedTruncatedInt(const Json &object, std::string_view key)
{
    const Json *field = findPresent(object, key);
    if (!field)
        return 0;
    // Integers leave before the double path, which would round those past 2^53: 9007199254740993
    // would become 9007199254740992.
    if (field->is_number_integer())
        return field->get<qint64>();
    if (!field->is_number())
        throwTypedFieldError(key, "a number");
    const double number = std::trunc(field->get<double>());
    // Casting a double outside the qint64 range is undefined, so the bound sits a little under
    // 2^63 (about 9.22e18). NaN and the infinities are refused here too.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
        throwTypedFieldError(key, "a finite number");
    return static_cast<qint64>(number);
}

// Flags.

bool requireBool(const Json &object, std::string_view key)
{
    return strictFieldOf(object, key, "a boolean", [](const Json &value) { return value.is_boolean(); }).get<bool>();
}

bool requireBool(const Json &object, std::string_view key, const char *message)
{
    // Unlike the overload above, this one gives the caller's message as it stands, without the key
    // or the type found.
    const Json &field = fieldOrNull(object, key);
    if (!field.is_boolean())
        throw JsonFormatError(message);
    return field.get<bool>();
}

std::optional<bool> optionalBoolStrict(const Json &object, std::string_view key)
{
    if (!strictField(object, key))
        return std::nullopt;
    return requireBool(object, key);
}

// Absent and null read as false, but nothing is converted: 0 or "false" throws.
bool typedBool(const Json &object, std::string_view key)
{
    const Json *field = findPresent(object, key);
    if (!field)
        return false;
    if (!field->is_boolean())
        throwTypedFieldError(key, "a boolean");
    return field->get<bool>();
}

// Texts.

QString requireTrimmedText(const Json &object, std::string_view key, ClientError::Domain domain)
{
    const Json &field = fieldOrNull(object, key);
    // get_ref throws on anything but a string, so the test has to come first.
    if (isTrimmedText(field))
        return fromStd(field.get_ref<const std::string &>());
    // The key is passed with its length because a string_view need not end in a null character.
    throw ClientError(domain, ClientError::Kind::Format,
        QStringLiteral("Missing or invalid ") + QLatin1String(key.data(), qsizetype(key.size())), false);
}

QString requireString(const Json &object, std::string_view key)
{
    const Json &field = strictFieldOf(object, key, "a string", [](const Json &value) { return value.is_string(); });
    return fromStd(field.get_ref<const std::string &>());
}

std::optional<QString> optionalStringStrict(const Json &object, std::string_view key)
{
    if (!strictField(object, key))
        return std::nullopt;
    return requireString(object, key);
}

QString requireNonBlankString(const Json &object, std::string_view key)
{
    QString text = requireString(object, key);
    // Trimming serves the test only: " a " is returned with its spaces, while "  " throws.
    if (Text::trim(text).isEmpty())
        raiseFieldFormatError(key, "must not be blank");
    return text;
}

std::optional<QString> nonBlankStringIfPresent(const Json &object, std::string_view key)
{
    // A blank text does not count as absent: it reaches requireNonBlankString and throws.
    return findPresent(object, key) ? std::optional<QString>(requireNonBlankString(object, key)) : std::nullopt;
}

QList<std::pair<QString, QString>> requireTextMembers(const Json &object, std::string_view key)
{
    const Json &members = requireObject(object, key);
    QList<std::pair<QString, QString>> texts;
    // Each value is read again by its own key, so an error names the member and not `key`: {"a":
    // ""} reports field "a". A null member throws as well; an empty object gives an empty list.
    for (auto it = members.begin(); it != members.end(); ++it)
        texts.append({ fromStd(it.key()), requireNonBlankString(members, it.key()) });
    return texts;
}

// Instants.

Instant requireZonedInstant(const Json &object, std::string_view key)
{
    const QString text = requireNonBlankString(object, key);
    const std::optional<Instant> parsed = Instant::parseIso(text);
    // Both tests are needed: "2024-03-05T10:00" is refused for its lack of a zone whatever
    // parseIso makes of it, and a bare "Z" passes textHasZone without being a date.
    if (!parsed || !textHasZone(text))
        raiseFieldFormatError(key, "must be a date with a zone");
    return *parsed;
}

std::optional<Instant> zonedInstantIfPresent(const Json &object, std::string_view key)
{
    return findPresent(object, key) ? std::optional<Instant>(requireZonedInstant(object, key)) : std::nullopt;
}

QString requireNonEmptyString(const Json &object, std::string_view key, const char *message)
{
    const Json &field = fieldOrNull(object, key);
    // Only the empty string is refused; a text of spaces passes, unlike in requireNonBlankString.
    if (!field.is_string() || field.get_ref<const std::string &>().empty())
        throw JsonFormatError(message);
    return fromStd(field.get_ref<const std::string &>());
}

std::optional<QString> typedOptionalString(const Json &object, std::string_view key)
{
    const Json *field = findPresent(object, key);
    if (!field)
        return std::nullopt;
    if (!field->is_string())
        throwTypedFieldError(key, "text");
    return fromStd(field->get_ref<const std::string &>());
}

QString typedRequiredString(const Json &object, std::string_view key)
{
    const std::optional<QString> text = typedOptionalString(object, key);
    // A wrong type has already thrown in typedOptionalString, so this covers absent and null. An
    // empty text passes.
    if (!text)
        throwTypedFieldError(key, "present text");
    return *text;
}

// Lists.

QStringList typedStringList(const Json &object, std::string_view key)
{
    // An absent or null field gives the same empty list as an empty array, but a single element
    // that is no text, null included, fails the whole list.
    const Json *field = findPresent(object, key);
    if (!field)
        return {};
    if (!field->is_array())
        throwTypedFieldError(key, "a list");
    QStringList texts;
    for (const Json &element : *field) {
        if (!element.is_string())
            throwTypedFieldError(key, "a list of texts");
        texts.append(fromStd(element.get_ref<const std::string &>()));
    }
    return texts;
}

const Json &requireArray(const Json &object, std::string_view key)
{
    return strictFieldOf(object, key, "an array", [](const Json &value) { return value.is_array(); });
}

// The optional holds a copy of the array, which may outlive `object`; requireArray gives a
// reference and copies nothing.
std::optional<Json> optionalArrayStrict(const Json &object, std::string_view key)
{
    if (!strictField(object, key))
        return std::nullopt;
    return requireArray(object, key);
}

// Objects.

const Json &requireObject(const Json &object, std::string_view key)
{
    return strictFieldOf(object, key, "an object", [](const Json &value) { return value.is_object(); });
}

// Copies the whole object, as optionalArrayStrict does with its array.
std::optional<Json> optionalObjectStrict(const Json &object, std::string_view key)
{
    if (!strictField(object, key))
        return std::nullopt;
    return requireObject(object, key);
}

} // namespace JsonRead
