#pragma once

#include <QString>

class Clock;
class PreferencesStore;

// The installation's device id, kept under "nuvo_device_id": "nuvo-", the creation time in microseconds since
// the epoch, "-", and a secure random integer below 2^32 in lower-case hexadecimal. Made once, never changed.
class StartupDeviceId final {
public:
    StartupDeviceId() = delete;

    [[nodiscard]] static QString key();
    [[nodiscard]] static QString create(const Clock &clock);
    // The stored id; a missing or empty one is replaced by a new one, stored before it is returned. A refused
    // write throws (the start-up load fails and is retried).
    [[nodiscard]] static QString readOrCreate(PreferencesStore &preferences, const Clock &clock);
};
