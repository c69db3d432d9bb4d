#include "api/membership/membership_money.h"

#include "api/membership/membership_purchase_read.h"

#include <QRegularExpression>

MembershipMoney MembershipMoney::make(qint64 minorUnits, const QString &currency)
{
    constexpr qint64 kMaxSafe = 9007199254740991;
    if (minorUnits < 0 || minorUnits > kMaxSafe)
        MembershipPurchaseRead::argumentError("minorUnits", QString::number(minorUnits), "outside safe range");
    static const QRegularExpression code(QRegularExpression::anchoredPattern(QStringLiteral("[A-Z]{3}")));
    if (!code.match(currency).hasMatch())
        MembershipPurchaseRead::argumentError("currency", currency, "must be ISO-style code");
    return { minorUnits, currency };
}
