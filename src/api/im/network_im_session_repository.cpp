/*
 * Obtains the chat session ticket from the server and shares it among callers. createSession
 * serves a cached ticket, joins a running fetch or starts one, and a fetch polls while the account
 * is still being provisioned. A revision number ties tickets to the latest forced refresh: raising
 * it empties the cache and keeps an older fetch from filling it again. Runs hold the shared core
 * rather than the repository, so they can outlive it, and dispose() makes them end with the
 * cancelled error.
 */
#include "api/im/network_im_session_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/api_exception.h"
#include "api/client/network_client.h"
#include "async/cancel_token.h"
#include "async/cancellable_wait.h"
#include "async/cancelled_error.h"
#include "async/shared_task.h"
#include "models/im/im_session.h"
#include "utils/clock.h"

#include <QScopeGuard>

#include <algorithm>
#include <optional>
#include <utility>

struct NetworkImSessionRepository::Core {
    // A running task that several callers may await. The id lets a finishing run clear its own
    // slot without touching a newer one, and the revision tells callers whether its ticket is
    // still wanted.
    struct Run {
        SharedTask<ImSession> task;
        qint64 revision = 0;
        quint64 id = 0;
    };

    std::shared_ptr<NetworkClient> client;
    Clock *clock = nullptr;
    std::optional<ImSession> cached;
    qint64 revision = 0;
    std::optional<Run> fetch;
    std::optional<Run> forcedRefresh;
    quint64 lastRunId = 0;
    bool disposed = false;
    // Fired by dispose(), so that waiters between provisioning attempts end at once.
    CancelTokenPtr disposal = CancelToken::create();

    [[nodiscard]] bool servesFromCache(const ImSession &ticket) const
    {
        // A ticket without an expiry is not served from the cache, and one with an expiry must
        // outlast the margin strictly: exactly now plus kCacheMargin is already too late.
        return ticket.isUsable() && ticket.accountStatus == QLatin1String("active") && ticket.expiresAt
            && *ticket.expiresAt > clock->now() + kCacheMargin;
    }
};

namespace {

using ImSessionCore = NetworkImSessionRepository::Core;

ApiException imSessionChangedError()
{
    return ApiException(ApiExceptionType::cancelled, QStringLiteral("聊天登录会话已变更"));
}

ApiException imSessionServerError(const QString &message)
{
    // The 503 is set here and not read from a response, because these failures arise from the
    // ticket's contents after a successful call.
    return ApiException(ApiExceptionType::server, message, std::nullopt, std::nullopt, 503);
}

QCoro::Task<ImSession> imSessionFailChanged()
{
    throw imSessionChangedError();
    // Never reached, but the co_return makes this a coroutine, so the exception arrives through
    // the task. createSession is a plain function and would otherwise throw at the call itself.
    co_return ImSession {};
}

// Awaits the request unless the repository is disposed first; a disposal, before or during, is the cancelled error.
QCoro::Task<ImSession> imSessionRequestUnlessDisposed(std::shared_ptr<ImSessionCore> core, QCoro::Task<ImSession> task)
{
    if (core->disposed)
        throw imSessionChangedError();
    auto waiting = cancellableWait(std::move(task), core->disposal);
    std::optional<ImSession> ticket;
    try {
        ticket.emplace(co_await std::move(waiting));
    } catch (const CancelledError &) {
    }
    // The flag is tested again because the ticket may arrive just as the repository is disposed;
    // it is then dropped. Failures other than the cancellation pass through unchanged.
    if (!ticket || core->disposed)
        throw imSessionChangedError();
    co_return std::move(*ticket);
}

QCoro::Task<void> imSessionWaitUnlessDisposed(std::shared_ptr<ImSessionCore> core, std::chrono::seconds delay)
{
    if (core->disposed)
        throw imSessionChangedError();
    auto sleeping = sleepFor(*core->clock, delay);
    auto waiting = cancellableWait(std::move(sleeping), core->disposal);
    bool cancelled = false;
    try {
        co_await std::move(waiting);
    } catch (const CancelledError &) {
        cancelled = true;
    }
    if (cancelled || core->disposed)
        throw imSessionChangedError();
}

QCoro::Task<ImSession> imSessionFetchWithPolling(std::shared_ptr<ImSessionCore> core)
{
    for (int attempt = 1; attempt <= NetworkImSessionRepository::kMaxAttempts; ++attempt) {
        if (core->disposed)
            throw imSessionChangedError();
        auto request = core->client->post<ImSession>(
            QStringLiteral("/im/session"), &NetworkImSessionRepository::decodeSession);
        auto guarded = imSessionRequestUnlessDisposed(core, std::move(request));
        const ImSession ticket = co_await std::move(guarded);

        if (ticket.accountStatus == QLatin1String("active")) {
            // "active" alone is not enough: a ticket with incomplete credentials is refused here,
            // before it can reach the cache.
            if (!ticket.isUsable())
                throw imSessionServerError(QStringLiteral("聊天会话凭据不完整，请稍后重试"));
            co_return ticket;
        }
        if (ticket.accountStatus == QLatin1String("failed"))
            throw imSessionServerError(QStringLiteral("聊天账号初始化失败，请稍后重试"));
        // An unknown status stops at once, and the last attempt stops without a further wait,
        // since no request would follow it.
        if (ticket.accountStatus != QLatin1String("provisioning") || attempt == NetworkImSessionRepository::kMaxAttempts)
            throw imSessionServerError(QStringLiteral("聊天账号仍在初始化，请稍后重试"));

        // The server's hint is held within 1 to 5 seconds: 0 waits 1, 3 waits 3 and 30 waits 5, so
        // a bad value neither causes a tight loop nor stalls the callers.
        const std::chrono::seconds delay(std::clamp<qint64>(ticket.retryAfterSeconds, 1, 5));
        auto wait = imSessionWaitUnlessDisposed(core, delay);
        co_await std::move(wait);
    }
    throw imSessionServerError(QStringLiteral("聊天账号仍在初始化，请稍后重试"));
}

QCoro::Task<ImSession> imSessionTicketFor(std::shared_ptr<ImSessionCore> core, qint64 revision);

// One fetch for `revision`: its ticket fills the cache only while that revision is still the current one;
// otherwise its callers are served the current revision's ticket.
QCoro::Task<ImSession> imSessionFetchFor(std::shared_ptr<ImSessionCore> core, qint64 revision, quint64 id)
{
    // Runs before the shared outcome settles, so no caller joins a fetch that has ended.
    const auto forget = qScopeGuard([core, id]() {
        if (core->fetch && core->fetch->id == id)
            core->fetch.reset();
    });
    auto fetching = imSessionFetchWithPolling(core);
    ImSession ticket = co_await std::move(fetching);
    if (core->disposed)
        throw imSessionChangedError();
    if (revision == core->revision) {
        core->cached = ticket;
        co_return ticket;
    }
    // The slot must be freed before asking again. Otherwise imSessionTicketFor would find this
    // very run as an older fetch and wait for it, and the run would be waiting for itself.
    if (core->fetch && core->fetch->id == id)
        core->fetch.reset();
    auto current = imSessionTicketFor(core, core->revision);
    co_return co_await std::move(current);
}

QCoro::Task<ImSession> imSessionTicketFor(std::shared_ptr<ImSessionCore> core, qint64 revision)
{
    for (;;) {
        if (core->disposed)
            throw imSessionChangedError();
        // Read again on each pass, because a forced refresh may have raised the revision while
        // this caller waited for an older fetch.
        revision = core->revision;
        if (core->cached && core->servesFromCache(*core->cached)) {
            // A copy: QCoro's return_value moves from any reference it is given, which would empty the cache.
            ImSession ticket = *core->cached;
            co_return ticket;
        }
        if (!core->fetch) {
            const quint64 id = ++core->lastRunId;
            SharedTask<ImSession> shared(imSessionFetchFor(core, revision, id));
            // The task may finish while it is being created, and its guard has then already run.
            // Storing it would leave an ended run in the slot with nothing to clear it.
            if (!shared.isFinished())
                core->fetch = ImSessionCore::Run { shared, revision, id };
            auto joined = shared.wait();
            co_return co_await std::move(joined);
        }
        if (core->fetch->revision == revision) {
            auto joined = core->fetch->task.wait();
            co_return co_await std::move(joined);
        }
        // A fetch of an older revision: let it end, well or badly, then look again.
        auto older = core->fetch->task.wait();
        try {
            (void)co_await std::move(older);
        } catch (...) {
        }
    }
}

// Occupies the forced slot until the ticket is settled, so further forced calls join it instead of
// raising the revision again. The actual fetch still uses the ordinary slot.
QCoro::Task<ImSession> imSessionForcedRun(std::shared_ptr<ImSessionCore> core, qint64 revision, quint64 id)
{
    const auto forget = qScopeGuard([core, id]() {
        if (core->forcedRefresh && core->forcedRefresh->id == id)
            core->forcedRefresh.reset();
    });
    auto ticket = imSessionTicketFor(core, revision);
    co_return co_await std::move(ticket);
}

} // namespace

NetworkImSessionRepository::NetworkImSessionRepository(std::shared_ptr<NetworkClient> client)
    : NetworkImSessionRepository(std::move(client), Clock::system())
{
}

NetworkImSessionRepository::NetworkImSessionRepository(std::shared_ptr<NetworkClient> client, Clock &clock)
    : m_core(std::make_shared<Core>())
{
    m_core->client = std::move(client);
    // Kept as a plain pointer in the shared core, so the clock must outlive the repository and
    // also the runs that still hold the core.
    m_core->clock = &clock;
}

NetworkImSessionRepository::~NetworkImSessionRepository()
{
    dispose();
}

void NetworkImSessionRepository::dispose()
{
    if (m_core->disposed)
        return;
    // The flag goes up before the token fires, so a waiter woken by the cancellation already finds
    // the repository disposed. A second call returns early.
    m_core->disposed = true;
    m_core->cached.reset();
    m_core->disposal->cancel(QStringLiteral("im session repository disposed"));
}

ImSession NetworkImSessionRepository::decodeSession(const Json &data)
{
    return ImSession::fromJson(ApiDecoders::object(data));
}

QCoro::Task<ImSession> NetworkImSessionRepository::createSession(bool forceRefresh)
{
    const std::shared_ptr<Core> core = m_core;
    if (core->disposed)
        return imSessionFailChanged();
    if (!forceRefresh)
        return imSessionTicketFor(core, core->revision);
    if (core->forcedRefresh)
        return core->forcedRefresh->task.wait();
    // Raised before the new run starts: if a fetch of revision 0 is under way, the revision
    // becomes 1, and that fetch finds a mismatch and leaves the cache alone.
    ++core->revision;
    core->cached.reset();
    const quint64 id = ++core->lastRunId;
    SharedTask<ImSession> shared(imSessionForcedRun(core, core->revision, id));
    if (!shared.isFinished())
        core->forcedRefresh = Core::Run { shared, core->revision, id };
    return shared.wait();
}
