/*
 * Implements the scripted side of the router environment: a companion link with an owner and an
 * age, a status that answers, fails or waits, and the session values. The link lives in m_link and
 * is judged only when it is peeked at, against the fake clock.
 */
#include "fake_router_environment.h"

#include "support/fake_clock.h"

#include <QUrl>

FakeRouterEnvironment::FakeRouterEnvironment(testsupport::FakeClock &clock)
    : m_clock(clock)
{
}

void FakeRouterEnvironment::rememberCompanionLink(const QString &location, const std::optional<QString> &userId)
{
    const QUrl url(location);
    // A refused location leaves an earlier remembered link in place.
    if (!url.scheme().isEmpty() || !url.host().isEmpty())
        return;
    m_link = Link { location, userId, m_clock.now().micros() };
}

std::optional<QString> FakeRouterEnvironment::peekCompanionLink(const std::optional<QString> &userId)
{
    if (!m_link)
        return std::nullopt;
    const qint64 age = m_clock.now().micros() - m_link->at;
    // 30 minutes are 30 * 60 * 1,000,000 = 1,800,000,000 microseconds, and that exact age still
    // passes. A link with an owner also fails a peek without a user. A failed peek forgets the
    // link, so a later peek by the right user finds nothing.
    if (age > 1'800'000'000 || (m_link->userId && m_link->userId != userId)) {
        m_link.reset();
        return std::nullopt;
    }
    return m_link->location;
}

QCoro::Task<RouterCompanionFlags> FakeRouterEnvironment::companionStatus()
{
    if (pendingStatus) {
        // The local copy keeps the completer alive during the wait, even if the test puts another
        // one into pendingStatus.
        auto waiting = pendingStatus;
        co_return co_await waiting->future();
    }
    if (statusFails)
        throw std::runtime_error("status unavailable");
    co_return status;
}

bool FakeRouterEnvironment::allowsCompanionRoute(const RouterCompanionFlags &flags, const QString &location) const
{
    // The essentials of the companion rule: nothing without the service, reservations need sales.
    if (!flags.enabled && !flags.historyEnabled)
        return false;
    if (location.contains(QLatin1String("/reserve")) || location.startsWith(QLatin1String("/companion/demands/new")))
        return flags.enabled && flags.salesEnabled;
    return true;
}

void FakeRouterEnvironment::signIn(const QString &userId, const std::optional<QString> &nextStep, qint64 generation)
{
    // Only sets the value; the test emits sessionChanged itself when the router should notice.
    sessionValue = RouterSession { true, nextStep, userId, generation };
}

void FakeRouterEnvironment::signOut(qint64 generation)
{
    sessionValue = RouterSession { false, std::nullopt, std::nullopt, generation };
}
