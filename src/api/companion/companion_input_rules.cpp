/*
 * Checks what a user enters for a booking or a free-form demand and turns it into exact values.
 * Instants are counted in microseconds since the Unix epoch, and Beijing time is a fixed shift of
 * eight hours, so days and hours come from integer arithmetic without a time zone database.
 * CompanionBookingWindow finds the start minutes a product accepts, while the demand functions
 * apply a lead time of twelve hours and a start no earlier than 06:00 in Beijing. pricingBody()
 * combines the text parsers and the time rule, and builds the request only when each input passes.
 */
#include "api/companion/companion_input_rules.h"

#include "api/companion/companion_catalogue.h"
#include "api/companion/companion_product.h"
#include "utils/json_read.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <algorithm>
#include <chrono>

namespace {

using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::minutes;

constexpr qint64 kMicrosPerMinute = 60'000'000;
constexpr qint64 kMicrosPerDay = 86'400'000'000;
constexpr microseconds kBeijingOffset = hours(8);
constexpr microseconds kDemandLeadTime = hours(12);
constexpr qint64 kUnixEpochJulianDay = 2440588;
// One million whole units. The offer pattern admits up to seven whole digits, so this limit is
// still needed.
constexpr qint64 kMaxOfferMinor = 100'000'000;

// C++ division rounds towards zero, which would put instants before the epoch in the wrong minute
// or day. For -1 and 60 this gives -1, not 0. The divisor must be positive.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

Instant floorToMinute(Instant instant)
{
    return Instant::fromMicros(floorDiv(instant.micros(), kMicrosPerMinute) * kMicrosPerMinute);
}

// 00:00 UTC of the date.
Instant utcMidnight(QDate date)
{
    return Instant::fromMicros((date.toJulianDay() - kUnixEpochJulianDay) * kMicrosPerDay);
}

qint64 beijingHour(Instant instant)
{
    const qint64 local = (instant + kBeijingOffset).micros();
    // Removes the whole days, then counts hours in what is left: 22:30 UTC is 06:30 in Beijing and
    // gives 6.
    return (local - floorDiv(local, kMicrosPerDay) * kMicrosPerDay) / (60 * kMicrosPerMinute);
}

// Both bounds are included, and an unset value is out of range, so a failed parse needs no check
// of its own.
bool inRange(const std::optional<qint64> &value, qint64 low, qint64 high)
{
    return value && *value >= low && *value <= high;
}

} // namespace

std::optional<CompanionBookingWindow> CompanionBookingWindow::forProduct(const CompanionProduct &product, Instant now)
{
    if (!product.admissionVerifiedUntil || product.durationMinutes <= 0
        || product.timezone != QStringLiteral("Asia/Shanghai") || product.workflow != QStringLiteral("scheduled_service_v1"))
        return std::nullopt;
    // One minute past the cut-down moment, so the start is strictly after now plus the advance.
    const Instant start = floorToMinute(now + minutes(product.advanceMinutes)) + minutes(1);
    // The service must end by the admission limit. With a limit of 18:00:30 and 90 minutes, the
    // last start is 16:30.
    const Instant end = floorToMinute(*product.admissionVerifiedUntil - minutes(product.durationMinutes));
    // Equal bounds are kept and describe a window of one minute.
    if (end < start)
        return std::nullopt;
    return CompanionBookingWindow { start, end };
}

// The shift comes before the division, so 17:00 UTC already belongs to the next day, at 01:00 in
// Beijing.
QDate CompanionBookingWindow::day(Instant instant)
{
    return QDate::fromJulianDay(floorDiv((instant + kBeijingOffset).micros(), kMicrosPerDay) + kUnixEpochJulianDay);
}

QList<Instant> CompanionBookingWindow::times(QDate day) const
{
    QList<Instant> result;
    // An invalid date has no usable Julian day to calculate with.
    if (!day.isValid())
        return result;
    // Midnight in Beijing is 16:00 UTC of the day before.
    const Instant midnight = utcMidnight(day) - kBeijingOffset;
    // Tries each minute of the day in order, so the result is ascending. It is empty when the day
    // lies outside the window.
    for (int i = 0; i < 1440; ++i) {
        const Instant candidate = midnight + minutes(i);
        if (contains(candidate))
            result.append(candidate);
    }
    return result;
}

std::optional<qint64> companionOfferMinor(const QString &text)
{
    static const QRegularExpression kOffer = Regex::anchored(QStringLiteral("(0|[1-9][0-9]{0,6})(\\.([0-9]{1,2}))?"));
    const QRegularExpressionMatch match = kOffer.match(Text::trim(text));
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 whole = match.captured(1).toLongLong();
    // Pads on the right, so "12.5" becomes 12 and "50", or 1250, and "12" becomes 1200. Reading
    // "5" unpadded would give 1205.
    const QString decimals = match.captured(3).leftJustified(2, u'0');
    const qint64 minor = whole * 100 + decimals.toLongLong();
    // The pattern lets "0" and "0.00" through; they are refused here.
    if (minor <= 0 || minor > kMaxOfferMinor)
        return std::nullopt;
    return minor;
}

std::optional<qint64> companionWholeNumber(const QString &text)
{
    static const QRegularExpression kDigits = Regex::anchored(QStringLiteral("[0-9]+"));
    const QString trimmed = Text::trim(text);
    if (!kDigits.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern sets no limit on length, so a number too large for 64 bits is caught by ok.
    // Leading zeros are accepted: "007" is 7.
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// 06:00 in Beijing on the date, which is 22:00 UTC of the day before.
Instant companionDirectDemandDateStart(QDate date)
{
    return utcMidnight(date) + hours(6) - kBeijingOffset;
}

Instant companionDirectDemandEarliestDateStart(Instant now)
{
    const Instant earliest = now + kDemandLeadTime;
    const Instant dayStart = companionDirectDemandDateStart(CompanionBookingWindow::day(earliest));
    // Moves on a day when the lead time ends after 06:00. At 17:00 in Beijing it ends at 05:00
    // tomorrow, so tomorrow's 06:00 is returned; at 19:00 it ends at 07:00, so the day after is.
    return earliest < dayStart || earliest == dayStart ? dayStart : dayStart + hours(24);
}

bool companionDirectDemandTimeAllowed(Instant start, Instant now)
{
    // A start exactly twelve hours ahead is allowed, and the hour test admits 06:00 to 23:59 in
    // Beijing.
    return !(start < now + kDemandLeadTime) && beijingHour(start) >= 6;
}

// Any failed check gives none without saying which one failed. The service must be among the
// offered options, and the limits come from those same options.
std::optional<Json> CompanionDirectDemandInput::pricingBody(const CompanionDirectDemandOptions &options, Instant now) const
{
    const bool knownService = std::any_of(options.services.begin(), options.services.end(),
        [this](const CompanionDirectDemandService &service) { return service.serviceType == serviceType; });
    if (!knownService)
        return std::nullopt;
    const QString location = Text::trim(locationName);
    if (location.isEmpty() || location.size() > kMaxLocationLength)
        return std::nullopt;
    const std::optional<qint64> duration = companionWholeNumber(durationMinutes);
    if (!inRange(duration, options.minDurationMinutes, options.maxDurationMinutes))
        return std::nullopt;
    const std::optional<qint64> adultCount = companionWholeNumber(adults);
    if (!inRange(adultCount, 1, options.maxAdults))
        return std::nullopt;
    const std::optional<qint64> childCount = companionWholeNumber(children);
    if (!inRange(childCount, 0, options.maxChildren))
        return std::nullopt;
    const std::optional<qint64> offer = companionOfferMinor(offeredPrice);
    if (!offer)
        return std::nullopt;
    if (!startAt || !companionDirectDemandTimeAllowed(*startAt, now))
        return std::nullopt;
    // Built from the parsed values and the trimmed location, not the raw text. The terms version
    // comes from the options that the input was checked against.
    Json body = Json::object();
    body["service_type"] = JsonRead::toStd(serviceType);
    body["location_name"] = JsonRead::toStd(location);
    body["duration_minutes"] = *duration;
    body["start_at"] = JsonRead::toStd(startAt->toIsoUtc());
    body["adults"] = *adultCount;
    body["children"] = *childCount;
    body["offered_price_minor"] = *offer;
    body["terms_version"] = options.termsVersion;
    return body;
}
