#pragma once

#include <QString>

// An amount in minor units of a currency: 0 to 2^53 - 1 units of a three-capital-letter code. Whether 0 is
// allowed is the holding record's rule.
struct MembershipMoney final {
    qint64 minorUnits = 0;
    QString currency;

    // Raises the argument errors "outside safe range" (checked first) and "must be ISO-style code".
    static MembershipMoney make(qint64 minorUnits, const QString &currency);
    friend bool operator==(const MembershipMoney &, const MembershipMoney &) = default;
};
