#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// The catalogue's records besides the product: quotes, confirmation codes, the staff calendar and the rules of a
// free-form demand. Decoded leniently, except that a demand's options must be complete.

// A priced quote that a booking request refers to by id.
struct CompanionQuote final {
    QString id;
    qint64 totalMinor = 0;
    qint64 payableMinor = 0;
    std::optional<Instant> expiresAt;

    // Expired at its expiry instant, and always when it has none.
    [[nodiscard]] bool isExpiredAt(const Instant &now) const;
    [[nodiscard]] static CompanionQuote fromJson(const Json &json);
    friend bool operator==(const CompanionQuote &, const CompanionQuote &) = default;
};

// An on-site confirmation code.
struct CompanionCode final {
    QString code;
    std::optional<Instant> expiresAt;

    [[nodiscard]] static CompanionCode fromJson(const Json &json);
    friend bool operator==(const CompanionCode &, const CompanionCode &) = default;
};

// One entry of the staff member's calendar: "available" or "reserved".
struct CompanionCalendarEntry final {
    QString id;
    std::optional<QString> bookingId;
    QString productTitle;
    qint64 version = 0;
    QString kind;
    std::optional<Instant> startAt;
    std::optional<Instant> endAt;

    [[nodiscard]] static CompanionCalendarEntry fromJson(const Json &json);
    friend bool operator==(const CompanionCalendarEntry &, const CompanionCalendarEntry &) = default;
};

// One service a free-form demand may ask for; type and label are never empty, the zone is "Asia/Shanghai".
struct CompanionDirectDemandService final {
    QString serviceType;
    QString serviceLabel;
    QString locationName;
    QString timezone;

    // Throws the format error "服务类型信息不完整，请重新加载" for an incomplete service.
    [[nodiscard]] static CompanionDirectDemandService fromJson(const Json &json);
    friend bool operator==(const CompanionDirectDemandService &, const CompanionDirectDemandService &) = default;
};

// The rules of a free-form demand.
struct CompanionDirectDemandOptions final {
    QList<CompanionDirectDemandService> services;
    qint64 minDurationMinutes = 0;
    qint64 maxDurationMinutes = 0;
    qint64 maxAdults = 0;
    qint64 maxChildren = 0;
    qint64 termsVersion = 0;
    QString rules;

    // "items" is read as a page (services first, so a bad service reports its own error); limits that cannot
    // describe a demand throw the format error "发单要求信息不完整，请重新加载".
    [[nodiscard]] static CompanionDirectDemandOptions fromJson(const Json &json);
    friend bool operator==(const CompanionDirectDemandOptions &, const CompanionDirectDemandOptions &) = default;
};
