#pragma once

#include "utils/instant.h"

#include <QString>

#include <chrono>
#include <optional>

class Clock;

// One companion link opened before the user could see it (signed out, or still completing the profile), kept in
// memory for 30 minutes so the router can land there after sign-in. Only app-relative locations are kept.
class PendingCompanionDestination final {
public:
    static constexpr std::chrono::microseconds kLifetime{1'800'000'000};

    explicit PendingCompanionDestination(Clock &clock);

    // Keeps uri (path, query and fragment) when it has no scheme nor host and lies at or below "/companion".
    void remember(const QString &uri, const std::optional<QString> &userId);
    // The link while it is at most 30 minutes old and was kept for this user or for nobody; otherwise forgets it.
    [[nodiscard]] std::optional<QString> peek(const std::optional<QString> &userId);
    void clear();

private:
    struct Entry {
        QString uri;
        std::optional<QString> userId;
        Instant rememberedAt;
    };

    Clock &m_clock;
    std::optional<Entry> m_entry;
};
