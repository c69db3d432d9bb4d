/*
 * Answers the router's questions by reading the provider container at the moment of the call, so
 * no session or link state is cached here. The intro version, companion status and home preload go
 * through optional bindings; an unbound one yields 0, all flags off, or no action. Changes travel
 * the other way: the notify methods turn them into the signals the router listens to. The
 * container is held by reference and must outlive this object.
 */
#include "routes/provider_router_environment.h"

#include "api/companion/companion_paths.h"
#include "api/companion/pending_companion_destination.h"
#include "pages/shell/message_tab_badge_binding.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/navigation/pending_share_link.h"
#include "routes/router_providers.h"
#include "services/offline/primary_page_cache_providers.h"

ProviderRouterEnvironment::ProviderRouterEnvironment(ProviderContainer &container, RouterBindings bindings)
    : m_container(container)
    , m_bindings(std::move(bindings))
{
}

ProviderRouterEnvironment::~ProviderRouterEnvironment() = default;

RouterSession ProviderRouterEnvironment::session() const
{
    // One copy of the state supplies all four fields, so user id and generation belong to the same
    // session.
    const SessionState state = m_container.read(sessionStoreProvider);
    RouterSession session;
    session.authenticated = state.isAuthenticated();
    session.nextStep = state.nextStep;
    session.userId = state.userId;
    session.generation = state.generation;
    return session;
}

int ProviderRouterEnvironment::completedIntroVersion() const
{
    return m_bindings.completedIntroVersion ? m_bindings.completedIntroVersion(m_container) : 0;
}

PendingShareLink &ProviderRouterEnvironment::pendingShareLink()
{
    return *m_container.read(pendingShareLinkProvider);
}

void ProviderRouterEnvironment::rememberCompanionLink(const QString &location, const std::optional<QString> &userId)
{
    m_container.read(pendingCompanionDestinationProvider)->remember(location, userId);
}

std::optional<QString> ProviderRouterEnvironment::peekCompanionLink(const std::optional<QString> &userId)
{
    return m_container.read(pendingCompanionDestinationProvider)->peek(userId);
}

void ProviderRouterEnvironment::clearCompanionLink()
{
    m_container.read(pendingCompanionDestinationProvider)->clear();
}

void ProviderRouterEnvironment::invalidateCompanionStatus()
{
    if (m_bindings.invalidateCompanionStatus)
        m_bindings.invalidateCompanionStatus(m_container);
}

QCoro::Task<RouterCompanionFlags> ProviderRouterEnvironment::companionStatus()
{
    // Copied: the environment may go while the status loads.
    const auto read = m_bindings.companionStatus;
    // Bound before the first suspension, so nothing after the co_await touches this object's
    // members.
    ProviderContainer &container = m_container;
    if (!read)
        co_return RouterCompanionFlags {};
    auto loading = read(container);
    // A failed load throws from here to the awaiting caller, unlike a missing binding, which
    // reports all flags off.
    const CompanionStatus status = co_await std::move(loading);
    co_return flagsOf(status);
}

bool ProviderRouterEnvironment::allowsCompanionRoute(const RouterCompanionFlags &status, const QString &location) const
{
    // Only these three flags are carried over; other fields keep their defaults, so the shared
    // check must not depend on them.
    CompanionStatus full;
    full.enabled = status.enabled;
    full.historyEnabled = status.historyEnabled;
    full.salesEnabled = status.salesEnabled;
    // The leading :: is needed: the plain name would find this method instead of the free
    // function.
    return ::allowsCompanionRoute(full, location);
}

void ProviderRouterEnvironment::preloadHomeForRoute(const QString &path)
{
    if (m_bindings.preloadHomeForRoute)
        m_bindings.preloadHomeForRoute(m_container, path);
}

void ProviderRouterEnvironment::attachShell(MainShell &shell)
{
    bindMessageTabBadge(shell, m_container);
}

std::shared_ptr<OfflineStatusSource> ProviderRouterEnvironment::offlineStatusSource()
{
    return m_container.read(offlineStatusSourceProvider);
}

RouterCompanionFlags ProviderRouterEnvironment::flagsOf(const CompanionStatus &status)
{
    // Positional, so the order must match the struct's declaration; swapped bools would still
    // compile.
    return RouterCompanionFlags {status.enabled, status.historyEnabled, status.salesEnabled};
}

void ProviderRouterEnvironment::notifyCompanionStatus(
    const std::optional<CompanionStatus> &previous, const CompanionStatus &next)
{
    // Stays empty when there was no earlier status, which lets receivers tell a first load from a
    // change.
    std::optional<RouterCompanionFlags> before;
    if (previous)
        before = flagsOf(*previous);
    Q_EMIT companionStatusChanged(before, flagsOf(next));
}
