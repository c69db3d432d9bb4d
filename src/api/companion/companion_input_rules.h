#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct CompanionDirectDemandOptions;
struct CompanionProduct;

// What the booking and demand screens accept before they ask for a quote. Pure functions of the entered values,
// the product or demand options and the current time. Service times are Beijing time, UTC+8 without daylight
// saving, computed by arithmetic on UTC instants: the machine's own time zone is never consulted.

// The span in which a product's service may start, both ends included.
struct CompanionBookingWindow final {
    Instant start;
    Instant end;

    // None unless the product has an admission limit, a positive duration, the zone "Asia/Shanghai" and the
    // workflow "scheduled_service_v1"; none when the admission limit leaves no start after the advance.
    [[nodiscard]] static std::optional<CompanionBookingWindow> forProduct(const CompanionProduct &product, Instant now);
    // The Beijing calendar date of an instant.
    [[nodiscard]] static QDate day(Instant instant);

    [[nodiscard]] bool contains(Instant instant) const { return !(instant < start) && !(end < instant); }
    // The bookable start minutes of one Beijing calendar day, ascending.
    [[nodiscard]] QList<Instant> times(QDate day) const;

    friend bool operator==(const CompanionBookingWindow &, const CompanionBookingWindow &) = default;
};

// A typed price in yuan ("12.5") as fen, from 0.01 to 1,000,000.00 yuan; none for anything else.
[[nodiscard]] std::optional<qint64> companionOfferMinor(const QString &text);
// ASCII digits only (white space around allowed), within 64 bits; signs, decimals and "" are refused.
[[nodiscard]] std::optional<qint64> companionWholeNumber(const QString &text);
// 06:00 Beijing of the date (22:00 UTC of the day before).
[[nodiscard]] Instant companionDirectDemandDateStart(QDate date);
// The first day start a demand may use: 06:00 Beijing no sooner than 12 hours from now.
[[nodiscard]] Instant companionDirectDemandEarliestDateStart(Instant now);
// At least 12 hours from now and at 06:00 Beijing or later in its day.
[[nodiscard]] bool companionDirectDemandTimeAllowed(Instant start, Instant now);

// The raw values of the free-form demand form, as typed.
struct CompanionDirectDemandInput final {
    QString serviceType;
    QString locationName;
    QString durationMinutes;
    QString adults;
    QString children;
    // Yuan.
    QString offeredPrice;
    std::optional<Instant> startAt;

    static constexpr qsizetype kMaxLocationLength = 160;

    // The demand quote's body, or none at the first rule the input breaks.
    [[nodiscard]] std::optional<Json> pricingBody(const CompanionDirectDemandOptions &options, Instant now) const;
};
