#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <compare>
#include <optional>

// A point in time with microsecond precision (QDateTime stops at milliseconds, while ids, cut-offs
// and "sent_at" texts carry microseconds). A plain value: microseconds since the Unix epoch.
class Instant final {
public:
    constexpr Instant() = default;

    [[nodiscard]] static constexpr Instant fromMicros(qint64 micros) { return Instant(micros); }
    // Saturates instead of overflowing for absurd inputs.
    [[nodiscard]] static Instant fromMillis(qint64 millis);
    // An invalid QDateTime gives the epoch.
    [[nodiscard]] static Instant fromDateTime(const QDateTime &dateTime);

    // ISO-8601 date-times as servers and older clients write them: "2024-05-01T12:30:45Z",
    // "2024-05-01 12:30:45.123456+08:00", "...+0800", "...-05", "2024-05-01T12:30" and a date alone.
    // A fraction has 1 to 9 digits (truncated to microseconds). Without a zone the text is local time
    // (`localZone`, by default the system's zone); a date alone is local midnight. Out-of-range fields
    // ("2024-02-30", "24:00") give none rather than rolling over.
    [[nodiscard]] static std::optional<Instant> parseIso(const QString &text);
    [[nodiscard]] static std::optional<Instant> parseIso(const QString &text, const QTimeZone &localZone);

    [[nodiscard]] constexpr qint64 micros() const { return m_micros; }
    // Rounded toward the past, so that a time before 1970 keeps its calendar second.
    [[nodiscard]] qint64 toMillis() const;
    [[nodiscard]] QDateTime toDateTime() const; // UTC, millisecond precision
    [[nodiscard]] QDateTime toLocalDateTime() const;
    [[nodiscard]] QDateTime toBeijing() const; // UTC+8 fixed, whatever the local zone
    // "2024-05-01T04:30:45.123Z", or ".123456Z" when the time has a sub-millisecond fraction.
    [[nodiscard]] QString toIsoUtc() const;

    friend constexpr bool operator==(const Instant &, const Instant &) = default;
    friend constexpr std::strong_ordering operator<=>(const Instant &, const Instant &) = default;

    // Milliseconds, seconds and longer units convert to microseconds implicitly.
    [[nodiscard]] Instant operator+(std::chrono::microseconds duration) const;
    [[nodiscard]] Instant operator-(std::chrono::microseconds duration) const;
    [[nodiscard]] std::chrono::microseconds operator-(const Instant &other) const;
    Instant &operator+=(std::chrono::microseconds duration) { return *this = *this + duration; }
    Instant &operator-=(std::chrono::microseconds duration) { return *this = *this - duration; }

private:
    constexpr explicit Instant(qint64 micros)
        : m_micros(micros)
    {
    }

    qint64 m_micros = 0;
};
