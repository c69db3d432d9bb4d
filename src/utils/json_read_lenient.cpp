/*
 * Reads flags, texts, lists, objects and instants from JSON values without rejecting a wrong type:
 * a value that does not fit gives false, none, an empty result or the caller's fallback. Forms
 * taking a key get the field from fieldOrNull and pass it to the matching value form, so each rule
 * is written once. Most text rules build on optionalText, which separates null from text before
 * textForm would turn it into the word "null". The list readers for texts share elementTexts and
 * differ only in the elements they accept.
 */
#include "utils/json_read.h"

#include "utils/instant.h"
#include "utils/text.h"

namespace JsonRead {

namespace {

// true, 1 and "1"/"true" are true; false, 0 and "0"/"false" are false; anything else is none.
std::optional<bool> spelledBool(const Json &value)
{
    // Booleans are tested first because is_number is false for them.
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number()) {
        // Comparing as double lets 1 and 1.0 both read as true; 2 or 0.5 names no flag and gives
        // none.
        const double number = value.get<double>();
        if (number == 1)
            return true;
        if (number == 0)
            return false;
        return std::nullopt;
    }
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        // The match is exact: "TRUE" and " 1" give none, so lenientBool returns its fallback for
        // them.
        if (text == "1" || text == "true")
            return true;
        if (text == "0" || text == "false")
            return false;
    }
    return std::nullopt;
}

bool isScalarText(const Json &value)
{
    return value.is_string() || value.is_number() || value.is_boolean();
}

// A string, number or boolean in its text form; none for anything else.
std::optional<QString> scalarText(const Json &value)
{
    if (!isScalarText(value))
        return std::nullopt;
    return textForm(value);
}

// The text forms of the elements of an array that `keep` accepts, in order; none for a value that is no array.
template <typename Keep>
QStringList elementTexts(const Json &value, Keep keep)
{
    // A value that is not an array and an array with no accepted element both give the same empty
    // list.
    QStringList texts;
    if (!value.is_array())
        return texts;
    for (const Json &element : value) {
        if (keep(element))
            texts.append(textForm(element));
    }
    return texts;
}

const Json &emptyJsonObject()
{
    // Static, so lenientObject can return a reference to it that outlives the call.
    static const Json empty = Json::object();
    return empty;
}

} // namespace

// Flags.

bool lenientTrueOnly(const Json &value)
{
    return value.is_boolean() && value.get<bool>();
}

bool lenientTrueOnly(const Json &object, std::string_view key)
{
    return lenientTrueOnly(fieldOrNull(object, key));
}

bool lenientTrueOrOne(const Json &value)
{
    // numberEquals refuses booleans, so without this branch a JSON true would read as false.
    if (value.is_boolean())
        return value.get<bool>();
    return numberEquals(value, 1);
}

bool lenientTrueOrOne(const Json &object, std::string_view key)
{
    return lenientTrueOrOne(fieldOrNull(object, key));
}

bool lenientTrueOrOneText(const Json &value)
{
    return lenientTrueOrOne(value) || (value.is_string() && value.get_ref<const std::string &>() == "1");
}

bool lenientTrueOrOneText(const Json &object, std::string_view key)
{
    return lenientTrueOrOneText(fieldOrNull(object, key));
}

bool trueOrTrueText(const Json &value)
{
    // Working on the text form lets JSON true and the text "True" pass the same comparison. The
    // number 1 becomes "1" and fails, and so does " true", since nothing is trimmed.
    const std::optional<QString> text = optionalText(value);
    return text && text->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool trueOrTrueText(const Json &object, std::string_view key)
{
    return trueOrTrueText(fieldOrNull(object, key));
}

bool lenientBool(const Json &object, std::string_view key, bool fallback)
{
    return spelledBool(fieldOrNull(object, key)).value_or(fallback);
}

// Texts.

std::optional<QString> optionalText(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    return textForm(value);
}

std::optional<QString> optionalText(const Json &object, std::string_view key)
{
    return optionalText(fieldOrNull(object, key));
}

QString lenientText(const Json &value)
{
    return optionalText(value).value_or(QString());
}

QString lenientText(const Json &object, std::string_view key, const QString &fallback)
{
    // The fallback replaces only null or an absent field; a present "" is returned as it is.
    return optionalText(object, key).value_or(fallback);
}

std::optional<QString> nonEmptyText(const Json &value)
{
    std::optional<QString> text = optionalText(value);
    // Only a zero-length text is dropped here; " " is kept, unlike in nonEmptyTrimmedText.
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> nonEmptyText(const Json &object, std::string_view key)
{
    return nonEmptyText(fieldOrNull(object, key));
}

std::optional<QString> nonEmptyTrimmedText(const Json &value)
{
    const std::optional<QString> text = optionalText(value);
    if (!text)
        return std::nullopt;
    const QString trimmed = Text::trim(*text);
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

std::optional<QString> nonEmptyTrimmedText(const Json &object, std::string_view key)
{
    return nonEmptyTrimmedText(fieldOrNull(object, key));
}

QString lenientString(const Json &object, std::string_view key, const QString &fallback)
{
    // Arrays and objects give the fallback here, whereas lenientText returns their compact JSON:
    // for [1] it gives "[1]".
    return scalarText(fieldOrNull(object, key)).value_or(fallback);
}

QString firstTrimmedString(const Json &object, std::initializer_list<std::string_view> keys)
{
    for (const std::string_view key : keys) {
        // A missing field, a blank text and an array all end up empty here, so the search moves on
        // to the next key. The number 0 becomes "0" and ends it.
        const QString text = Text::trim(lenientString(object, key));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

std::optional<QString> stringOrNone(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    return fromStd(value.get_ref<const std::string &>());
}

std::optional<QString> stringOrNone(const Json &object, std::string_view key)
{
    return stringOrNone(fieldOrNull(object, key));
}

bool isTrimmedText(const Json &value)
{
    if (!value.is_string())
        return false;
    const QString text = fromStd(value.get_ref<const std::string &>());
    // The emptiness test must come first, since front() and back() need at least one character.
    // Looking at single UTF-16 units is enough because no white space character takes a surrogate
    // pair.
    return !text.isEmpty() && !Text::isTrimSpace(text.front().unicode()) && !Text::isTrimSpace(text.back().unicode());
}

// Lists.

QList<Json> lenientObjectList(const Json &value)
{
    QList<Json> items;
    if (!value.is_array())
        return items;
    for (const Json &element : value) {
        if (element.is_object())
            items.append(element);
    }
    return items;
}

QList<Json> lenientObjectList(const Json &object, std::string_view key)
{
    return lenientObjectList(fieldOrNull(object, key));
}

QStringList textFormList(const Json &value)
{
    // Accepting every element keeps list positions equal to array positions: [1, null, "a"] gives
    // "1", "null", "a".
    return elementTexts(value, [](const Json &) { return true; });
}

QStringList textFormList(const Json &object, std::string_view key)
{
    return textFormList(fieldOrNull(object, key));
}

QStringList lenientStringList(const Json &value)
{
    // Null, arrays and objects are dropped, so later texts move up: [1, null, "a"] gives "1", "a".
    return elementTexts(value, isScalarText);
}

QStringList lenientStringList(const Json &object, std::string_view key)
{
    return lenientStringList(fieldOrNull(object, key));
}

QStringList lenientStringElements(const Json &value)
{
    return elementTexts(value, [](const Json &element) { return element.is_string(); });
}

// Objects.

const Json &lenientObject(const Json &value)
{
    return value.is_object() ? value : emptyJsonObject();
}

Json lenientObject(const Json &&value)
{
    // The named parameter is an lvalue, so this calls the reference overload and not itself.
    // Returning by value copies the result before the temporary dies.
    return lenientObject(value);
}

const Json &lenientObject(const Json &object, std::string_view key)
{
    return lenientObject(fieldOrNull(object, key));
}

Json lenientObject(const Json &&object, std::string_view key)
{
    // Here too the lvalue overload does the lookup, and the copy keeps the field usable once the
    // temporary container is destroyed.
    return lenientObject(object, key);
}

// Instants.

std::optional<Instant> lenientInstant(const Json &value)
{
    // Going through optionalText keeps null away from the date parser, which would otherwise be
    // given the word "null".
    const std::optional<QString> text = optionalText(value);
    return text ? Instant::parseIso(*text) : std::nullopt;
}

std::optional<Instant> lenientInstant(const Json &object, std::string_view key)
{
    return lenientInstant(fieldOrNull(object, key));
}

std::optional<Instant> lenientTrimmedInstant(const Json &value)
{
    const std::optional<QString> text = optionalText(value);
    // Trimming happens after the null test, so text is known to hold a value when it is
    // dereferenced.
    return text ? Instant::parseIso(text->trimmed()) : std::nullopt;
}

} // namespace JsonRead
