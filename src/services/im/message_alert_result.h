#pragma once

#include <QString>

// The outcome of one message or social alert attempt, recorded by name in the alert diagnostics.
enum class MessageAlertResult {
    notificationRequested,
    notificationFailed,
    playbackRequested,
    playbackFailed,
    preferencesSuppressed,
    preferencesUnavailable,
    permissionDenied,
    soundDisabled,
    foregroundSuppressed,
    notConnected,
};

// The value's name: "playbackRequested", "notConnected", ...
[[nodiscard]] QString toString(MessageAlertResult result);
