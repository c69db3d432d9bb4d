#pragma once

#include "utils/instant.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;

// Reloads the message center (badges, conversations, friends, groups) when the window comes back to the
// foreground, at most every 30 s counted from the start of the last full refresh; one full refresh and one badge
// refresh at a time. Every step's failure is swallowed.
class MessageCenterForegroundRefreshCoordinator final : public QObject {
    Q_OBJECT

public:
    using Step = std::function<QCoro::Task<void>()>;
    struct Steps {
        Step badge;
        Step conversations;
        Step friends;
        Step groups;
    };

    static constexpr std::chrono::seconds kMinimumInterval { 30 };

    MessageCenterForegroundRefreshCoordinator(std::function<bool()> canRefresh, Steps steps, Clock &clock);

    // A full refresh, unless one runs (which is joined) or the last one started less than 30 s ago.
    [[nodiscard]] QCoro::Task<void> trigger();
    [[nodiscard]] QCoro::Task<void> refreshBadge();
    void dispose() { m_disposed = true; }

private:
    struct Running;
    static QCoro::Task<void> runFull(QPointer<MessageCenterForegroundRefreshCoordinator> self, std::shared_ptr<Running> running);
    static QCoro::Task<void> runBadge(QPointer<MessageCenterForegroundRefreshCoordinator> self, std::shared_ptr<Running> running);

    std::function<bool()> m_canRefresh;
    Steps m_steps;
    Clock &m_clock;
    std::optional<Instant> m_lastStart;
    std::shared_ptr<Running> m_full;
    std::shared_ptr<Running> m_badge;
    bool m_disposed = false;
};
