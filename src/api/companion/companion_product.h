#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// A bookable companion product of the catalogue (also the entries of the demand options list).
struct CompanionProduct final {
    QString id;
    QString serviceType;
    QString locationName;
    QString timezone;
    QString coverImageUrl;
    QString workflow;
    qint64 version = 0;
    QString title;
    QString description;
    QString rules;
    qint64 durationMinutes = 0;
    qint64 priceMinor = 0;
    qint64 maxAdults = 0;
    qint64 maxChildren = 0;
    qint64 advanceMinutes = 0;
    // The latest moment a service may end.
    std::optional<Instant> admissionVerifiedUntil;

    [[nodiscard]] static CompanionProduct fromJson(const Json &json);
    friend bool operator==(const CompanionProduct &, const CompanionProduct &) = default;
};
