/*
 * Asks the chat client for its login status after a transport failure and turns the answer into a
 * recovery step; separately, lets a caller wait until the connection has settled. inspect()
 * launches run(), which takes its answer from loginStatus() and then calls the host or the retry,
 * while waitForTransport() works from the host's state alone. run() and waitForTransport() can
 * outlive both the probe and the generation they were started for, so after a wait they check for
 * both before going on.
 */
#include "services/im/im_transport_probe.h"

#include "async/fire_and_forget.h"
#include "async/timeout_error.h"
#include "async/with_timeout.h"
#include "models/im/im_client_exception.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_host.h"
#include "services/im/im_connection_retry.h"
#include "services/im/im_connection_texts.h"
#include "utils/clock.h"

#include <QPointer>

namespace {

constexpr std::chrono::milliseconds kImTransportPollInterval { 50 };
constexpr int kImProbeFailuresBeforeReset = 2;

// The coroutine takes the pointer before its first wait and calls this after each one, because
// m_host and the other members may be read only while the probe still exists.
void requireProbeOwner(const QPointer<ImTransportProbe> &self)
{
    if (!self)
        throw ImClientException(imConnectionTexts::sessionChanged(), std::nullopt, ImFailureKind::Unknown);
}

} // namespace

// The host, the retry and the clock are kept by reference and must outlive the probe. The client
// may be null; loginStatus() then answers Unknown.
ImTransportProbe::ImTransportProbe(ImConnectionHost &host, ImConnectionRetry &retry,
    std::shared_ptr<ImChatClient> client, Clock &clock, std::chrono::milliseconds waitBound)
    : m_host(host)
    , m_retry(retry)
    , m_client(std::move(client))
    , m_clock(clock)
    , m_waitBound(waitBound)
{
}

ImTransportProbe::~ImTransportProbe() = default;

void ImTransportProbe::inspect()
{
    const qint64 generation = m_host.generation();
    if (!m_host.isCurrent(generation) || !m_host.inForeground())
        return;
    fireAndForget(run(generation), [](std::exception_ptr) {});
}

QCoro::Task<void> ImTransportProbe::run(qint64 generation)
{
    const QPointer<ImTransportProbe> self(this);
    auto asking = loginStatus();
    const ImSdkLoginStatus status = co_await std::move(asking);
    if (!self || !m_host.isCurrent(generation) || !m_host.inForeground() || m_host.terminalFailure())
        co_return;
    switch (status) {
    case ImSdkLoginStatus::LoggedOut:
        m_failures = 0;
        m_host.recoverSilently(true, false);
        break;
    case ImSdkLoginStatus::LoggedIn:
    case ImSdkLoginStatus::LoggingIn:
        m_failures = 0;
        m_host.showReconnecting();
        break;
    // Only consecutive unknown answers add up: the first schedules a retry, the second (2 is not
    // below 2) resets, and so does each later one until a definite answer or resetFailures()
    // clears the count.
    case ImSdkLoginStatus::Unknown:
        ++m_failures;
        if (m_failures < kImProbeFailuresBeforeReset)
            m_retry.schedule(false, true);
        else
            m_host.hardResetSilently(generation);
        break;
    }
}

QCoro::Task<ImSdkLoginStatus> ImTransportProbe::loginStatus()
{
    if (!m_client)
        co_return ImSdkLoginStatus::Unknown;
    // The coroutine's own reference keeps the client alive while the query is pending, even if the
    // probe is destroyed meanwhile.
    const std::shared_ptr<ImChatClient> client = m_client;
    try {
        auto asking = withTimeout(client->getLoginStatus(), m_clock, m_waitBound, QStringLiteral("IM login status"));
        co_return co_await std::move(asking);
    } catch (...) {
    }
    co_return ImSdkLoginStatus::Unknown;
}

QCoro::Task<void> ImTransportProbe::waitForTransport(qint64 generation)
{
    const QPointer<ImTransportProbe> self(this);
    const Instant deadline = m_clock.now() + m_waitBound;
    const auto requireGoingOn = [this] {
        if (m_host.terminalFailure())
            throw *m_host.terminalFailure();
        if (!m_host.inForeground())
            throw ImClientException(imConnectionTexts::backToForeground(), std::nullopt, ImFailureKind::Unknown);
    };
    while (m_host.isCurrent(generation)) {
        requireGoingOn();
        // The deadline does not cut this wait short; it is looked at only once the login has
        // ended. The generation, terminal failure and foreground may all have changed by then,
        // hence the second round of checks.
        if (m_host.loginRunning()) {
            auto waiting = m_host.joinLogin();
            co_await std::move(waiting);
            requireProbeOwner(self);
        }
        if (!m_host.isCurrent(generation))
            break;
        requireGoingOn();
        if (m_host.isSettled())
            co_return;
        // Being settled is tested first, so a connection that comes up during the last pause still
        // counts even though the deadline has passed.
        if (m_clock.now() > deadline)
            throw TimeoutError(m_waitBound, QStringLiteral("IM transport"));
        Clock &clock = m_clock;
        auto pause = sleepFor(clock, kImTransportPollInterval);
        co_await std::move(pause);
        requireProbeOwner(self);
    }
    throw ImClientException(imConnectionTexts::sessionChanged(), std::nullopt, ImFailureKind::Unknown);
}
