#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>
#include <string_view>

// An amount in minor units of a currency: 0 to 2^53 - 1 units of a three-capital-letter code. Whether 0 is
// allowed is the holding record's rule.
struct MembershipMoney final {
    qint64 minorUnits = 0;
    QString currency;

    // Raises the argument errors "outside safe range" (checked first) and "must be ISO-style code".
    static MembershipMoney make(qint64 minorUnits, const QString &currency);
    // Strict: none for an absent (or null) member, else an object of a count "minor_units" and a non-blank
    // "currency" (JsonFormatError otherwise), made as make() does.
    static std::optional<MembershipMoney> readOptional(const Json &object, std::string_view key);
    friend bool operator==(const MembershipMoney &, const MembershipMoney &) = default;
};
