#pragma once

#include "models/im/im_client_exception.h"
#include "models/im/im_connection_state.h"
#include "models/im/im_session.h"

#include <qcoro/qcorotask.h>

#include <optional>

// What the components of the chat connection (retries, session timers, the transport probe, the own-profile push) read
// from the controller that composes them, and the few steps they hand back to it. Every component re-checks these after
// each wait, the way the controller does.
class ImConnectionHost {
public:
    // The session generation; work of an older one is dropped.
    [[nodiscard]] virtual qint64 generation() const = 0;
    // Not disposed, the generation unchanged and chat allowed for the current session.
    [[nodiscard]] virtual bool isCurrent(qint64 generation) const = 0;
    [[nodiscard]] virtual bool isDisposed() const = 0;
    [[nodiscard]] virtual bool inForeground() const = 0;
    [[nodiscard]] virtual const std::optional<ImClientException> &terminalFailure() const = 0;
    // Connected and no recovery required: a push or a sync may go on.
    [[nodiscard]] virtual bool isSettled() const = 0;
    [[nodiscard]] virtual ImConnectionState connectionState() const = 0;
    // The ticket the chat client is logged in with.
    [[nodiscard]] virtual const std::optional<ImSession> &heldTicket() const = 0;
    [[nodiscard]] virtual qint64 credentialEpoch() const = 0;
    [[nodiscard]] virtual bool loginRunning() const = 0;
    // Waits for the login attempt in flight (at once when none runs).
    [[nodiscard]] virtual QCoro::Task<void> joinLogin() = 0;

    // A silent re-login with a new ticket (or a fresh prefetched one where allowed).
    virtual void recoverSilently(bool forceRefresh, bool allowPrefetched) = 0;
    // Asks the SDK whether it reconnects by itself after a transport failure.
    virtual void inspectTransportFailure() = 0;
    // Replaces a stuck SDK login by a fresh initialisation with a new ticket; failures are swallowed.
    virtual void hardResetSilently(qint64 generation) = 0;
    // The SDK says it is (logging) in again: the state shows reconnecting.
    virtual void showReconnecting() = 0;

protected:
    ~ImConnectionHost() = default;
};
