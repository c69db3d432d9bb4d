/*
 * Reads typed values out of JSON whose fields may be missing, null or of another type, answering
 * with a fallback, none, false or 0. The keyed readers look fields up through present, which
 * treats null as missing, and integer reads end in parseInteger and feedJsonParseDigits.
 */
#include "api/feed/feed_json.h"

#include "utils/json_read.h"
#include "utils/text.h"

#include <limits>

namespace {

// Digits of the given base, accumulated without overflowing 64 bits; a negative number may reach the minimum.
std::optional<qint64> feedJsonParseDigits(QStringView digits, int base, bool negative)
{
    if (digits.isEmpty())
        return std::nullopt;
    // The magnitude is gathered unsigned, because that of the minimum, 2^63, is one more than
    // qint64 can hold.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    for (const QChar c : digits) {
        int digit = -1;
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (base == 16 && u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        // One bad character rejects the whole text: "12a" gives none, not 12.
        if (digit < 0 || digit >= base)
            return std::nullopt;
        // Tested before multiplying, so the next line cannot pass the limit. For a positive
        // decimal, 922337203685477580 accepts a following 7 but not an 8.
        if (value > (limit - quint64(digit)) / quint64(base))
            return std::nullopt;
        value = value * quint64(base) + quint64(digit);
    }
    // The minimum is returned by name, since negating 2^63 as a qint64 would overflow.
    if (negative)
        return value == limit ? std::numeric_limits<qint64>::min() : -qint64(value);
    return qint64(value);
}

// Static, because objectView and objectField return references that must outlive the call.
const Json &feedJsonEmptyObject()
{
    static const Json empty = Json::object();
    return empty;
}

} // namespace

namespace FeedJson {

// The result may refer to the argument itself, so the argument must stay alive while the result is
// used.
const Json &objectView(const Json &value)
{
    return value.is_object() ? value : feedJsonEmptyObject();
}

const Json *present(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    return value && !value->is_null() ? value : nullptr;
}

const Json &objectField(const Json &object, std::string_view key)
{
    const Json *value = present(object, key);
    return value ? objectView(*value) : feedJsonEmptyObject();
}

// A null under an earlier key does not end the search, but a present 0 or empty text does.
const Json *firstPresent(const Json &object, std::initializer_list<std::string_view> keys)
{
    for (const std::string_view key : keys) {
        if (const Json *value = present(object, key))
            return value;
    }
    return nullptr;
}

QString text(const Json &object, std::string_view key, const QString &fallback)
{
    const Json *value = present(object, key);
    // A text, or a number or boolean written as text. An array or an object is no text at all: shown as it is
    // it would read as raw JSON (["x"]), so it counts as missing.
    return value && !value->is_structured() ? JsonRead::textForm(*value) : fallback;
}

// An empty text counts as none here, whereas text returns it as it is.
std::optional<QString> optionalText(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    QString result = JsonRead::textForm(value);
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

std::optional<QString> optionalText(const Json &object, std::string_view key)
{
    const Json *value = present(object, key);
    return value ? optionalText(*value) : std::nullopt;
}

QString imageUrl(const Json &object, std::string_view key)
{
    return Text::trim(text(object, key));
}

// Goes by content, unlike firstPresent: an address that is empty after trimming is passed over for
// the next key.
QString firstImageUrl(const Json &object, std::initializer_list<std::string_view> keys)
{
    for (const std::string_view key : keys) {
        const QString url = imageUrl(object, key);
        if (!url.isEmpty())
            return url;
    }
    return {};
}

// The numbers 1 and 1.0 are true and 2 is false. Among texts only "1" is true, so the text "true"
// reads as false.
bool flag(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() == 1.0;
    if (value.is_null() || value.is_discarded())
        return false;
    return JsonRead::textForm(value) == QLatin1String("1");
}

bool flag(const Json &object, std::string_view key)
{
    const Json *value = present(object, key);
    return value && flag(*value);
}

// Takes surrounding blanks, one sign and a hexadecimal prefix: " -0x1F " gives -31. A lone "-",
// "+-5" and "1.5" give none.
std::optional<qint64> parseInteger(const QString &text)
{
    QStringView rest = Text::trimView(text);
    bool negative = false;
    if (rest.startsWith(u'+') || rest.startsWith(u'-')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    // The length test leaves a bare "0x" to the decimal branch, which rejects the x.
    if (rest.size() > 2 && rest.front() == u'0' && (rest[1] == u'x' || rest[1] == u'X'))
        return feedJsonParseDigits(rest.mid(2), 16, negative);
    return feedJsonParseDigits(rest, 10, negative);
}

// Works on the value's text, so the number 12 and the text "12" both give 12.
std::optional<qint64> optionalInteger(const Json &value)
{
    if (value.is_null() || value.is_discarded() || value.is_boolean())
        return std::nullopt;
    return parseInteger(JsonRead::textForm(value));
}

std::optional<qint64> optionalInteger(const Json &object, std::string_view key)
{
    const Json *value = present(object, key);
    return value ? optionalInteger(*value) : std::nullopt;
}

// A 0 may be a real zero or an unreadable value; optionalInteger tells them apart.
qint64 integer(const Json &value)
{
    return optionalInteger(value).value_or(0);
}

qint64 integer(const Json &object, std::string_view key)
{
    return optionalInteger(object, key).value_or(0);
}

} // namespace FeedJson
