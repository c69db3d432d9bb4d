/*
 * Builds money amounts from two plain values or from a JSON member, both paths ending in the range
 * and currency checks of make. The JSON path first settles whether the member is there and whether
 * its count fits a qint64.
 */
#include "api/membership/membership_money.h"

#include "api/membership/membership_record_rules.h"
#include "utils/json_read.h"

#include <QRegularExpression>

#include <limits>

MembershipMoney MembershipMoney::make(qint64 minorUnits, const QString &currency)
{
    // Up to this value a double holds every whole number exactly, so an amount keeps its value in
    // JSON readers that use doubles.
    constexpr qint64 kMaxSafe = 9007199254740991;
    if (minorUnits < 0 || minorUnits > kMaxSafe)
        MembershipRecordRules::argumentError("minorUnits", QString::number(minorUnits), "outside safe range");
    // Static, so the pattern is built once. The anchors make it cover the whole text: "CNYX" and
    // "cny" both fail.
    static const QRegularExpression code(QRegularExpression::anchoredPattern(QStringLiteral("[A-Z]{3}")));
    if (!code.match(currency).hasMatch())
        MembershipRecordRules::argumentError("currency", currency, "must be ISO-style code");
    return { minorUnits, currency };
}

std::optional<MembershipMoney> MembershipMoney::readOptional(const Json &object, std::string_view key)
{
    if (!JsonRead::findPresent(object, key))
        return std::nullopt;
    const Json &money = JsonRead::requireObject(object, key);
    // A JSON integer past 64 bits is still an integer: too large for an amount, not a malformed one.
    if (const Json *units = JsonRead::findPresent(money, "minor_units"); units && units->is_number_unsigned()
        && units->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        MembershipRecordRules::argumentError("minorUnits", QString::number(units->get<quint64>()), "outside safe range");
    const qint64 minorUnits = JsonRead::requireCount(money, "minor_units");
    return make(minorUnits, JsonRead::requireNonBlankString(money, "currency"));
}
