#pragma once

#include "models/im/im_user_presence.h"
#include "providers/broadcast.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class Clock;
class ClockTimer;
class ImPresenceLane;
class ImPresenceTransport;

// Follows one peer's presence for one build of its provider: subscribes, queries once, then follows the
// service's pushes. Every subscribe and query runs on the shared lane; a push that arrives while a query
// runs is newer than the query's answer, which is then dropped. A refused turn shows unknown and is tried
// again, at most twice, for the codes the service reports for throttling and passing trouble.
class ImPresenceWatch final : public QObject {
    Q_OBJECT

public:
    using Test = std::function<bool()>;

    static constexpr std::chrono::milliseconds kFirstRetryDelay { 2000 };
    static constexpr std::chrono::milliseconds kSecondRetryDelay { 10000 };
    static constexpr int kMaxRetries = 2;

    struct Tests {
        Test scopeCurrent; // the session is still the one the watch was made for
        Test scopeReady; // the chat connection is connected
        Test live; // the provider build is alive and both tests above hold
    };

    // `clock` must outlive the watch.
    ImPresenceWatch(std::shared_ptr<ImPresenceTransport> transport, std::shared_ptr<ImPresenceLane> lane,
        QString peerId, Tests tests, Clock &clock);
    ~ImPresenceWatch() override;

    // Starts following; values arrive through presenceChanged.
    void start();
    // Stops for good; an unsubscription, when a subscription was tried, is left to the lane.
    void dispose();

    [[nodiscard]] bool isCurrent() const;
    [[nodiscard]] static bool isRetriedCode(qint64 code);

Q_SIGNALS:
    void presenceChanged(ImUserPresence presence);

private:
    void refresh();
    void onRefreshFailed(const std::exception_ptr &error);

    friend struct ImPresenceWatchTurn;

    std::shared_ptr<ImPresenceTransport> m_transport;
    std::shared_ptr<ImPresenceLane> m_lane;
    QString m_peerId;
    Tests m_tests;
    std::unique_ptr<ClockTimer> m_retryTimer;
    BroadcastConnection m_changes;
    QString m_operationName;
    quint64 m_generation = 0;
    int m_retryCount = 0;
    bool m_disposed = false;
    bool m_subscribed = false;
};
