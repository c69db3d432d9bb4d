/*
 * Reads the stricter value types of membership replies: non-blank texts, counts, zoned dates,
 * money, intervals and text maps. The readers build on one another, so a blank date or currency
 * fails through the same text check. Two kinds of error leave here: formatError() reports a
 * malformed member by its key, while argumentError() reports a value that breaks a record's rule.
 * Optional readers treat only an absent member as empty; a present but malformed one still fails.
 */
#include "api/membership/membership_purchase_read.h"

#include "api/membership/membership_money.h"
#include "api/membership/membership_purchase_enums.h"
#include "api/membership/membership_status.h"
#include "utils/client_error.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <QRegularExpression>

#include <limits>

namespace {

// Examples: "2024-05-01T08:00:00+08:00" and "2024-05-01T08:00:00-0500" have a zone,
// "2024-05-01T08:00:00" has none. The pattern demands a time before the sign, so the "-01" ending
// the plain date "2024-05-01" is not taken for an offset.
bool membershipTextHasZone(const QString &text)
{
    // A zone designator ends the text: "Z", or a numeric offset after the time of day.
    if (text.endsWith(QLatin1Char('Z')) || text.endsWith(QLatin1Char('z')))
        return true;
    static const QRegularExpression offset(QStringLiteral("[T ][0-9:.]+[+-][0-9]{2}(:?[0-9]{2})?\\z"));
    return offset.match(text).hasMatch();
}

} // namespace

namespace MembershipPurchaseRead {

void formatError(std::string_view key, const char *message)
{
    throw JsonFormatError("field \"" + std::string(key) + "\" " + message);
}

void argumentError(const char *message)
{
    throw ClientError(ClientError::Domain::Membership, ClientError::Kind::Format, QString::fromUtf8(message), false);
}

// The three texts are filled in by one arg() call, so a "%1" inside the value is left alone. A
// result reads "Invalid argument (minorUnits): outside safe range: 9223372036854775808".
void argumentError(const char *name, const QString &value, const char *message)
{
    throw ClientError(ClientError::Domain::Membership, ClientError::Kind::Format,
        QStringLiteral("Invalid argument (%1): %2: %3").arg(QString::fromUtf8(name), QString::fromUtf8(message), value),
        false);
}

void requireText(const QString &value, const char *name)
{
    if (Text::trim(value).isEmpty())
        argumentError(name, value, "must not be blank");
}

// None is valid, but a present blank text is not. The error names providerProductId whichever
// value was passed.
void requireOptionalText(const std::optional<QString> &value)
{
    if (value)
        requireText(*value, "providerProductId");
}

QString nonBlankText(const Json &object, std::string_view key)
{
    QString text = JsonRead::requireString(object, key);
    // Trimming serves the test only; surrounding white space stays in the returned text.
    if (Text::trim(text).isEmpty())
        formatError(key, "must not be blank");
    return text;
}

std::optional<QString> optionalNonBlankText(const Json &object, std::string_view key)
{
    return JsonRead::findPresent(object, key) ? std::optional<QString>(nonBlankText(object, key)) : std::nullopt;
}

qint64 count(const Json &object, std::string_view key)
{
    const qint64 value = JsonRead::requireInt(object, key);
    if (value < 0)
        formatError(key, "must not be negative");
    return value;
}

Instant zonedDate(const Json &object, std::string_view key)
{
    // The text as given: an ISO-8601 date-time has no white space around it.
    const QString text = nonBlankText(object, key);
    const std::optional<Instant> parsed = Instant::parseIso(text);
    // Parsing alone is not enough: a date without a zone is refused even if it parses, because its
    // instant would depend on an assumed zone.
    if (!parsed || !membershipTextHasZone(text))
        formatError(key, "must be a date with a zone");
    return *parsed;
}

std::optional<Instant> optionalZonedDate(const Json &object, std::string_view key)
{
    return JsonRead::findPresent(object, key) ? std::optional<Instant>(zonedDate(object, key)) : std::nullopt;
}

MembershipTextMap textMap(const Json &object, std::string_view key)
{
    const Json &members = JsonRead::requireObject(object, key);
    MembershipTextMap map;
    // An empty object gives an empty list, and a single blank or non-text member fails the whole
    // map.
    for (auto it = members.begin(); it != members.end(); ++it)
        map.append({ JsonRead::fromStd(it.key()), nonBlankText(members, it.key()) });
    return map;
}

std::optional<MembershipMoney> optionalMoney(const Json &object, std::string_view key)
{
    if (!JsonRead::findPresent(object, key))
        return std::nullopt;
    const Json &money = JsonRead::requireObject(object, key);
    // A JSON integer past 64 bits is still an integer: too large for an amount, not a malformed one.
    if (const Json *units = JsonRead::findPresent(money, "minor_units"); units && units->is_number_unsigned()
        && units->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        argumentError("minorUnits", QString::number(units->get<quint64>()), "outside safe range");
    // The test above has already turned away unsigned values over 9223372036854775807, so the cast
    // to a signed amount cannot wrap. A negative amount is no unsigned number and fails here
    // instead.
    const qint64 minorUnits = count(money, "minor_units");
    return MembershipMoney::make(minorUnits, nonBlankText(money, "currency"));
}

PaymentChannel paymentChannel(const Json &object, std::string_view key)
{
    return enumField(MembershipPurchaseWire::kPaymentChannels, object, key);
}

MembershipInterval interval(const Json &object)
{
    const Instant start = zonedDate(object, "start");
    const Instant end = zonedDate(object, "end");
    // Written with less-than alone, so an empty interval, where start equals end, is refused too.
    if (!(start < end))
        formatError("start", "must precede the end");
    return { start, end };
}

} // namespace MembershipPurchaseRead
