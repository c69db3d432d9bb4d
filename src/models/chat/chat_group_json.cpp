/*
 * Reads single fields of chat group JSON, turning absent or unusable input into a default or an
 * empty result. Integers and times are parsed from the value's text form, while the boolean
 * readers look at the JSON type itself. Where a reader has two overloads, the one with a key finds
 * the value and hands it to the other. Integer parsing has two private steps: one handles blanks,
 * sign, base and signed range, the other the digits.
 */
#include "models/chat/chat_group_json.h"

#include "utils/json_read.h"
#include "utils/text.h"

#include <QRegularExpression>

#include <limits>

namespace {

// Digits of one base with overflow detection; none for an empty run or any other character.
std::optional<quint64> chatGroupParseDigits(QStringView digits, int base)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : digits) {
        // Stays -1 for a character outside the base, such as the "f" of "1f" in base 10 or the dot
        // of "3.5".
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // Tested before multiplying, because unsigned arithmetic would wrap without notice. In
        // base 10, after 1844674407370955161 a digit 5 still fits and gives the 64-bit maximum,
        // while a 6 is refused.
        if (value > (std::numeric_limits<quint64>::max() - static_cast<quint64>(digit)) / static_cast<quint64>(base))
            return std::nullopt;
        value = value * static_cast<quint64>(base) + static_cast<quint64>(digit);
    }
    return value;
}

std::optional<qint64> chatGroupParseInteger(QStringView text)
{
    text = Text::trimView(text);
    bool negative = false;
    // The sign is taken off before the base is recognised, so "-0x10" gives -16.
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    int base = 10;
    // Needs more than two characters, so a bare "0x" is read as decimal and fails at the "x".
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.mid(2);
    }
    const std::optional<quint64> magnitude = chatGroupParseDigits(text, base);
    if (!magnitude)
        return std::nullopt;
    constexpr quint64 kMaxPositive = static_cast<quint64>(std::numeric_limits<qint64>::max());
    // The negative range reaches one further: 9223372036854775808 is accepted only with a minus
    // sign. It is returned as a constant because that magnitude does not fit in a qint64 and so
    // cannot be converted and then negated.
    if (negative) {
        if (*magnitude > kMaxPositive + 1)
            return std::nullopt;
        return *magnitude == kMaxPositive + 1 ? std::numeric_limits<qint64>::min() : -static_cast<qint64>(*magnitude);
    }
    if (*magnitude > kMaxPositive)
        return std::nullopt;
    return static_cast<qint64>(*magnitude);
}

const QRegularExpression &chatGroupGeneratedNamePattern()
{
    // Anchored, so a name that merely contains the generated form is not rewritten.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("群聊\\([0-9]+人\\)")));
    return pattern;
}

} // namespace

namespace ChatGroupJson {

QString text(const Json &object, std::string_view key, const QString &fallback)
{
    const Json *value = JsonRead::find(object, key);
    if (!value || value->is_null())
        return fallback;
    return JsonRead::textForm(*value);
}

std::optional<QString> stringOrNull(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    QString result = JsonRead::textForm(value);
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

std::optional<QString> stringOrNull(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    return value ? stringOrNull(*value) : std::nullopt;
}

std::optional<QString> nullableString(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    // Trimmed before the test for emptiness, so a text of blanks gives none here, while
    // stringOrNull returns it.
    QString result = Text::trim(JsonRead::textForm(*value));
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

qint64 integer(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return 0;
    return chatGroupParseInteger(JsonRead::textForm(value)).value_or(0);
}

qint64 integer(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    return value ? integer(*value) : 0;
}

bool trueOnly(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

bool trueOrOne(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    return JsonRead::numberEquals(object, key, 1);
}

std::optional<Instant> time(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    return Instant::parseIso(JsonRead::textForm(value));
}

std::optional<Instant> time(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    return value ? time(*value) : std::nullopt;
}

// The result points into `object` and must not be used after that object is changed or destroyed.
const Json *firstPresent(const Json &object, std::initializer_list<std::string_view> keys)
{
    for (const std::string_view key : keys) {
        const Json *value = JsonRead::find(object, key);
        if (value && !value->is_null())
            return value;
    }
    return nullptr;
}

QString displayName(const Json &object, qint64 memberCount)
{
    const QString name = text(object, "name", QStringLiteral("社群"));
    // A count below 1 leaves a generated name as stored.
    if (memberCount > 0 && chatGroupGeneratedNamePattern().match(name).hasMatch())
        return QStringLiteral("群聊(") + QString::number(memberCount) + QStringLiteral("人)");
    return name;
}

} // namespace ChatGroupJson
