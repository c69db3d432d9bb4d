/*
 * Publishes one user's public decoration as screen state. It starts from an empty projection, then
 * recomputes whenever that user's projection or the session identity changes, both paths ending in
 * refresh().
 */
#include "viewmodels/membership/membership_decoration_state.h"

#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/membership/membership_public_projection_providers.h"

MembershipDecorationState::MembershipDecorationState(ProviderContainer &container, qint64 userId)
    : ScreenStateHolder(
        MembershipPublicProjection {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0))
    , m_container(container)
    , m_userId(userId)
{
    container.listen(
        this, membershipPublicProjectionProvider(userId), [this](const auto &, const auto &) { refresh(); });
    container.listen(this, sessionIdentityProvider, [this](const auto &, const auto &) { refresh(); });
    refresh();
}

MembershipDecorationState::~MembershipDecorationState() = default;

void MembershipDecorationState::showActionError(const QString &) { }

void MembershipDecorationState::refresh()
{
    // The projection is read from the container, not taken from the listener's arguments, so the
    // session listener and the constructor can use the same path.
    setState(
        membershipDecorationFor(m_container, m_userId, m_container.read(membershipPublicProjectionProvider(m_userId))));
}
