/*
 * Keeps one peer's presence current from two sources, pushes and a query made in a lane turn. A
 * refresh queues that turn; if it fails, the watch reports Unknown and may arm a timer that
 * refreshes again. The coroutines hold the watch through a QPointer and check it after each wait,
 * because it can be disposed or deleted meanwhile. A generation counter raised by pushes decides
 * whether a query's answer is still wanted.
 */
#include "services/im/im_presence_watch.h"

#include "async/fire_and_forget.h"
#include "platform/logging/named_log.h"
#include "services/im/im_presence_lane.h"
#include "services/im/im_presence_transport.h"
#include "utils/clock.h"

#include <QPointer>

#include <array>

namespace {

// Throttled or passing trouble at the service: worth another turn.
constexpr std::array<qint64, 6> kPresenceRetriedCodes { 2800, 2801, 2805, 6012, 6013, 6200 };

} // namespace

// The lane's share of a refresh: subscribe, then query once. Reaches the watch only through the guard,
// which is checked after every wait.
struct ImPresenceWatchTurn final {
    static QCoro::Task<void> subscribeAndQuery(QPointer<ImPresenceWatch> watch)
    {
        // The turn may have waited long in the lane. A watch that ended in the meantime sends no
        // request.
        if (!watch || !watch->isCurrent())
            co_return;
        // Set before the request goes out: a subscribe that fails or is still pending may have
        // taken effect at the service, so dispose() must queue an unsubscription for it too.
        watch->m_subscribed = true;
        // Local copies, since the watch and its members may be gone while the requests are still
        // running.
        const std::shared_ptr<ImPresenceTransport> transport = watch->m_transport;
        const QString peerId = watch->m_peerId;
        auto subscribing = transport->subscribe(peerId);
        co_await std::move(subscribing);
        if (!watch || !watch->isCurrent())
            co_return;
        // Read after the subscription and just before the query, so only a push during the query
        // counts. If it is 3 here and a push makes it 4, the answer is dropped.
        const quint64 generation = watch->m_generation;
        watch->m_operationName = QStringLiteral("query");
        auto querying = transport->query(peerId);
        const ImUserPresence answer = co_await std::move(querying);
        // A push that arrived meanwhile is newer than this answer.
        if (!watch || !watch->isCurrent() || watch->m_generation != generation)
            co_return;
        Q_EMIT watch->presenceChanged(answer);
    }

    static QCoro::Task<void> refresh(QPointer<ImPresenceWatch> watch)
    {
        // The name tells the failure log which step was under way; subscribeAndQuery() changes it
        // once the subscription has succeeded. Using the watch unchecked is fine here because a
        // QCoro task runs at once up to its first wait.
        watch->m_operationName = QStringLiteral("subscribe");
        auto turn = watch->m_lane->run([watch]() { return subscribeAndQuery(watch); });
        std::exception_ptr error;
        try {
            co_await std::move(turn);
        } catch (...) {
            error = std::current_exception();
        }
        // Failures of a watch that has ended are neither logged nor shown.
        if (!error || !watch || !watch->isCurrent())
            co_return;
        watch->onRefreshFailed(error);
    }
};

ImPresenceWatch::ImPresenceWatch(std::shared_ptr<ImPresenceTransport> transport, std::shared_ptr<ImPresenceLane> lane,
    QString peerId, Tests tests, Clock &clock)
    : m_transport(std::move(transport))
    , m_lane(std::move(lane))
    , m_peerId(std::move(peerId))
    , m_tests(std::move(tests))
    , m_retryTimer(clock.createTimer())
{
    connect(m_retryTimer.get(), &ClockTimer::timeout, this, &ImPresenceWatch::refresh);
}

ImPresenceWatch::~ImPresenceWatch()
{
    dispose();
}

bool ImPresenceWatch::isCurrent() const
{
    // An unset live test counts as not current; calling an empty std::function would throw.
    return !m_disposed && m_tests.live && m_tests.live();
}

bool ImPresenceWatch::isRetriedCode(qint64 code)
{
    return std::find(kPresenceRetriedCodes.begin(), kPresenceRetriedCodes.end(), code) != kPresenceRetriedCodes.end();
}

void ImPresenceWatch::start()
{
    // Pushes are connected before the first refresh is queued, so none is missed while the
    // subscription is being made. The map may concern other peers only, in which case the
    // generation stays as it is.
    m_changes = m_transport->changes().subscribe(this, [this](const QHash<QString, ImUserPresence> &presences) {
        const auto found = presences.constFind(m_peerId);
        if (found == presences.constEnd() || !isCurrent())
            return;
        ++m_generation;
        Q_EMIT presenceChanged(*found);
    });
    refresh();
}

void ImPresenceWatch::refresh()
{
    if (m_disposed)
        return;
    fireAndForget(ImPresenceWatchTurn::refresh(QPointer<ImPresenceWatch>(this)), [](std::exception_ptr) {});
}

void ImPresenceWatch::onRefreshFailed(const std::exception_ptr &error)
{
    // Stays empty for failures outside the Presence domain, which are logged as null and not
    // retried.
    std::optional<qint64> code;
    QString detail;
    try {
        std::rethrow_exception(error);
    } catch (const ClientError &presence) {
        if (presence.domain() == ClientError::Domain::Presence) {
            code = presence.code();
            detail = presence.message();
        }
    } catch (...) {
        // Other failures' texts may carry what was asked for: only the operation and the code are logged.
    }
    QString line = QStringLiteral("User presence synchronization failed: operation=%1, code=%2")
                       .arg(m_operationName, code ? QString::number(*code) : QStringLiteral("null"));
    if (!detail.isEmpty())
        line += QStringLiteral(", error=") + detail;
    NamedLog::imPresence().line(line);

    // A slot on presenceChanged may delete or dispose this watch, so the guard is tested before
    // any member is read again.
    const QPointer<ImPresenceWatch> self(this);
    Q_EMIT presenceChanged(ImUserPresence::Unknown);
    if (!self || m_disposed || !code || !isRetriedCode(*code) || m_retryCount >= kMaxRetries)
        return;
    // The first retry comes after 2000 ms and raises the count to 1, the second after 10000 ms and
    // raises it to 2; a third failure stops at the limit above. The count is not reset by a
    // success, so the two retries cover the watch's whole life.
    const auto delay = m_retryCount == 0 ? kFirstRetryDelay : kSecondRetryDelay;
    ++m_retryCount;
    m_retryTimer->start(delay, true);
}

void ImPresenceWatch::dispose()
{
    if (m_disposed)
        return;
    // Set first, so a second call returns early and coroutines that resume later find the watch
    // ended.
    m_disposed = true;
    m_retryTimer->stop();
    m_changes.disconnect();
    m_transport->dispose();
    if (!m_subscribed)
        return;
    // The operation captures the transport and the id instead of the watch, which may be destroyed
    // before the lane gets to it. It passes the two scope tests because the live test would
    // already fail.
    const std::shared_ptr<ImPresenceTransport> transport = m_transport;
    const QString peerId = m_peerId;
    m_lane->release(
        m_tests.scopeCurrent, [transport, peerId]() { return transport->unsubscribe(peerId); }, m_tests.scopeReady);
}
