#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

enum class ImPreferenceSyncTrigger;

// One event of the preference synchroniser, written as one JSON object per phase ("start", "complete",
// "coalesced", "rate_limited") to the log "im.preference_sync". It carries counts only, never a user id.
struct ImNotificationPreferenceDiagnosticEvent final {
    QString phase;
    ImPreferenceSyncTrigger trigger;
    qint64 batch = 0;
    qint64 attempted = 0;
    qint64 skipped = 0;
    qint64 failed = 0;
    qint64 pending = 0;
    std::optional<qint64> code;
    std::optional<qint64> retryAfterMs;

    // "phase", "trigger", "batch", "attempted", "skipped", "failed", "pending", then "code" and
    // "retry_after_ms" when given.
    [[nodiscard]] QString toJsonText() const;
};

class ImNotificationPreferenceDiagnostics final {
public:
    using Sink = std::function<void(const QString &jsonText)>;

    explicit ImNotificationPreferenceDiagnostics(Sink sink);

    void record(const ImNotificationPreferenceDiagnosticEvent &event) const;

    // Writes to the named log "im.preference_sync".
    [[nodiscard]] static Sink logSink();

private:
    Sink m_sink;
};
