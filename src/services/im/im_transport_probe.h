#pragma once

#include "models/im/im_login_status.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class Clock;
class ImChatClient;
class ImConnectionHost;
class ImConnectionRetry;

// After a transport failure, asks the SDK whether it will reconnect by itself: logged out means a silent re-login,
// logged in or logging in means waiting for it, and two answers in a row that cannot tell lead to a hard reset.
// Also the bounded login-status query and the wait for the transport that the ready steps use.
class ImTransportProbe final : public QObject {
    Q_OBJECT

public:
    ImTransportProbe(ImConnectionHost &host, ImConnectionRetry &retry, std::shared_ptr<ImChatClient> client,
        Clock &clock, std::chrono::milliseconds waitBound);
    ~ImTransportProbe() override;

    // Starts the probe unless the connection may not go on now.
    void inspect();
    // The client's login status within the wait bound; unknown on any failure or time-out.
    [[nodiscard]] QCoro::Task<ImSdkLoginStatus> loginStatus();
    // Until the SDK reports connected with no recovery required, polling every 50 ms for at most the wait bound;
    // fails with the terminal failure, in the background, on a failed pending login or on the time-out.
    [[nodiscard]] QCoro::Task<void> waitForTransport(qint64 generation);
    // A hard reset succeeded: the count of probes that could not tell starts again.
    void resetFailures() { m_failures = 0; }

private:
    [[nodiscard]] QCoro::Task<void> run(qint64 generation);

    ImConnectionHost &m_host;
    ImConnectionRetry &m_retry;
    std::shared_ptr<ImChatClient> m_client;
    Clock &m_clock;
    std::chrono::milliseconds m_waitBound;
    int m_failures = 0;
};
