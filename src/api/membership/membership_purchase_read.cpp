#include "api/membership/membership_purchase_read.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_money.h"
#include "api/membership/membership_purchase_enums.h"
#include "api/membership/membership_status.h"
#include "utils/client_error.h"
#include "utils/text.h"

#include <QRegularExpression>

namespace {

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

void replyError()
{
    throwMembershipPaymentDataError();
}

void argumentError(const char *message)
{
    throw ClientError(ClientError::Domain::Membership, ClientError::Kind::Format, QString::fromUtf8(message), false);
}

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

void requireOptionalText(const std::optional<QString> &value)
{
    if (value)
        requireText(*value, "providerProductId");
}

const Json &purchaseObject(const Json &value)
{
    if (!value.is_object())
        replyError();
    return value;
}

const Json &member(const Json &map, const char *key)
{
    static const Json kAbsent;
    const auto found = map.find(key);
    return found == map.end() ? kAbsent : *found;
}

bool has(const Json &map, const char *key)
{
    return !member(map, key).is_null();
}

QString textField(const Json &map, const char *key)
{
    const Json &value = member(map, key);
    if (!value.is_string())
        replyError();
    QString text = QString::fromStdString(value.get<std::string>());
    if (Text::trim(text).isEmpty())
        replyError();
    return text;
}

std::optional<QString> optionalText(const Json &map, const char *key)
{
    return has(map, key) ? std::optional<QString>(textField(map, key)) : std::nullopt;
}

bool boolField(const Json &map, const char *key)
{
    const Json &value = member(map, key);
    if (!value.is_boolean())
        replyError();
    return value.get<bool>();
}

std::optional<bool> optionalBool(const Json &map, const char *key)
{
    return has(map, key) ? std::optional<bool>(boolField(map, key)) : std::nullopt;
}

Instant dateField(const Json &map, const char *key)
{
    const QString text = Text::trim(textField(map, key));
    const std::optional<Instant> parsed = Instant::parseIso(text);
    if (!parsed || !membershipTextHasZone(text))
        replyError();
    return *parsed;
}

std::optional<Instant> optionalDate(const Json &map, const char *key)
{
    return has(map, key) ? std::optional<Instant>(dateField(map, key)) : std::nullopt;
}

qint64 intField(const Json &map, const char *key)
{
    const Json &value = member(map, key);
    if (value.is_number_unsigned()) {
        const auto number = value.get<quint64>();
        // Past 64-bit signed range it is surely past every safe amount; the records' own rules reject it.
        return number > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(number);
    }
    if (!value.is_number_integer() || value.get<qint64>() < 0)
        replyError();
    return value.get<qint64>();
}

const Json &listField(const Json &map, const char *key)
{
    const Json &value = member(map, key);
    if (!value.is_array())
        replyError();
    return value;
}

MembershipTextMap stringMap(const Json &value)
{
    const Json &object = purchaseObject(value);
    MembershipTextMap map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.append({ QString::fromStdString(it.key()), textField(object, it.key().c_str()) });
    return map;
}

std::optional<MembershipMoney> money(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    const Json &object = purchaseObject(value);
    const qint64 minorUnits = intField(object, "minor_units");
    return MembershipMoney::make(minorUnits, textField(object, "currency"));
}

PaymentChannel paymentChannel(const Json &value)
{
    return enumField(MembershipPurchaseWire::kPaymentChannels, value);
}

MembershipInterval decodeInterval(const Json &value)
{
    const Json &object = purchaseObject(value);
    const Instant start = dateField(object, "start");
    const Instant end = dateField(object, "end");
    if (!(start < end))
        argumentError("start must precede end");
    return { start, end };
}

} // namespace MembershipPurchaseRead
