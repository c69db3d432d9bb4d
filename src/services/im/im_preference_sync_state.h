#pragma once

// The synchroniser's mutable state; included by its own .cpp files only.

#include "services/im/im_friend_write_pacing.h"
#include "api/notification/push_preference.h"
#include "async/completer.h"
#include "services/im/im_preference_sync_context.h"
#include "services/im/im_preference_sync_trigger.h"
#include "utils/clock_timer.h"
#include "utils/instant.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ImChatClient;

// A conversation's preference as the server states it.
struct ImPreferenceSyncValue final {
    bool hasPreference = false;
    bool muted = false;
    qint64 version = 0;

    friend bool operator==(const ImPreferenceSyncValue &, const ImPreferenceSyncValue &) = default;
};

// One running full sync: its context, its shared outcome and the callers' continuation checks.
struct ImPreferenceSyncRun final {
    ImPreferenceSyncContext context;
    Completer<void> outcome;
    std::shared_ptr<std::vector<std::function<bool()>>> checks;
    quint64 id = 0;
};

// What one conversation pass carries from page to page.
struct ImPreferenceSyncPass final {
    std::exception_ptr firstError;
    bool deferred = false;
    QSet<QString> seenC2c;

    void keep(std::exception_ptr error)
    {
        if (!firstError)
            firstError = std::move(error);
    }
};

struct ImPreferenceSyncState final {
    // Account state.
    std::optional<SessionIdentity> identity;
    std::optional<qint64> lastSdkAppId;
    std::optional<PushPreference> pushPreference;

    // Desired and applied state.
    QHash<QString, ImPreferenceSyncValue> desiredGroups;
    QHash<QString, ImPreferenceSyncValue> desiredC2c;
    QHash<QString, ImPreferenceSyncValue> appliedC2c;

    // Friend write queue, its pacing and rate limiting, and the timer of its next batch.
    ImFriendWritePacing friendPacing;
    std::unique_ptr<ClockTimer> friendTimer;
    std::optional<ImPreferenceSyncContext> friendContext;
    ImChatClient *friendClient = nullptr;

    // Full-sync state.
    bool fullSyncDone = false;
    std::optional<qint64> completedVersion;
    bool fullSyncFailed = false;
    bool fullSyncRunning = false;
    std::unique_ptr<ClockTimer> retryTimer;
    int retries = 0;

    // Queue state.
    Completer<void> queueTail;
    Completer<void> lastWrite;
    std::optional<ImPreferenceSyncContext> lastContext;
    std::optional<ImPreferenceSyncRun> running;
    quint64 runIds = 0;

    // Counters of the current job.
    qint64 batch = 0;
    qint64 attempted = 0;
    qint64 skipped = 0;
    qint64 failed = 0;
    ImPreferenceSyncTrigger trigger = ImPreferenceSyncTrigger::Automatic;
    bool manual = false;

    bool disposed = false;

    ImPreferenceSyncState()
    {
        queueTail.complete();
        lastWrite.complete();
    }
};
