#pragma once

#include <QString>

#include <optional>

// How one clean-up step of a sign-out ended.
enum class SessionCleanupStatus {
    // Finished in time.
    confirmed,
    // Failed with an error.
    failed,
    // Did not finish within its time limit.
    unknown,
};

// What a sign-out run achieved. Every step records its own outcome here instead of stopping the run, so the
// user can be told exactly when something was left undone.
struct SessionTerminationResult final {
    // The server ended the session: the caller already knew it did, or its sign-out call succeeded.
    bool serverConfirmed = false;
    // Both sweeps of the account's persisted caches succeeded.
    bool businessCachesCleared = false;
    // The session store's clear, stored snapshot included, finished in time.
    bool sessionCleared = false;
    bool imDisconnected = false;
    SessionCleanupStatus pushCleanup = SessionCleanupStatus::unknown;
    SessionCleanupStatus notificationCleanup = SessionCleanupStatus::unknown;

    [[nodiscard]] bool isCompleteLocally() const;
    // The login page's notice, or none when the server confirmed and every local step was done.
    [[nodiscard]] std::optional<QString> noticeMessage() const;

    friend bool operator==(const SessionTerminationResult &, const SessionTerminationResult &) = default;
};
