#pragma once

#include "async/serial_queue.h"
#include "async/shared_task.h"
#include "models/im/im_session.h"
#include "providers/ref.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class ImChatClient;
class ImConnectionHost;
class ImConnectionPushSide;

// The chat SDK's identity under the connection: the queue that every SDK step (identity clean-up, login, hard
// reset, own-profile push) goes through one at a time, the clean-up of the previous identity (push registration,
// SDK login) that every login waits for, and the login and reset steps themselves. A failed clean-up keeps its
// flags set, so that the next attempt cleans again.
class ImSdkIdentity final : public QObject {
    Q_OBJECT

public:
    using StillCurrent = std::function<bool()>;

    ImSdkIdentity(ImConnectionHost &host, std::shared_ptr<ImChatClient> client, Ref ref, ImConnectionPushSide &push,
        Clock &clock, std::chrono::milliseconds waitBound);
    ~ImSdkIdentity() override;

    // Starts the operation after every earlier one has ended (succeeded or failed); gives its own outcome.
    [[nodiscard]] QCoro::Task<void> serialize(std::function<QCoro::Task<void>()> operation);

    // The SDK must be logged out and the push registration cleaned before the next login.
    void requireLogout();
    // The push registration must be cleaned before the next login.
    void requirePushCleanup() { m_pushCleanupPending = true; }
    // Queues the clean-up; every login waits for the last one queued.
    void queueCleanup();
    [[nodiscard]] QCoro::Task<void> lastCleanup() const { return m_cleanup.wait(); }

    // One login on the SDK, in the queue: the push binding moves on, the old identity is cleaned, the read cache is
    // bound, then the client initialises (or logs in again when `reauthenticate` says so at that point). True once
    // logged in; false when `stillCurrent` (or the foreground) stopped holding on the way.
    [[nodiscard]] QCoro::Task<bool> logIn(ImSession ticket, std::function<bool()> reauthenticate, StillCurrent stillCurrent);
    // The hard reset's SDK steps, in the caller's queue slot: clean, bind, then reset the SDK and log in.
    [[nodiscard]] QCoro::Task<void> resetAndLogIn(ImSession ticket, StillCurrent stillCurrent);

private:
    [[nodiscard]] QCoro::Task<void> clean();
    [[nodiscard]] QCoro::Task<void> cleanSteps();
    [[nodiscard]] QCoro::Task<void> bindReadCache(ImSession ticket);
    [[nodiscard]] QCoro::Task<void> logInSteps(
        ImSession ticket, std::function<bool()> reauthenticate, StillCurrent stillCurrent, std::shared_ptr<bool> loggedIn);

    ImConnectionHost &m_host;
    std::shared_ptr<ImChatClient> m_client;
    Ref m_ref;
    ImConnectionPushSide &m_push;
    Clock &m_clock;
    std::chrono::milliseconds m_waitBound;
    SerialQueue m_queue;
    SharedTask<void> m_cleanup;
    bool m_sdkLogoutPending = false;
    bool m_pushCleanupPending = true;
};
