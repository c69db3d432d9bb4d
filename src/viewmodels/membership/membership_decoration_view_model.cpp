/*
 * Keeps a view's decoration for one fixed user id in step with the container. Changes of the
 * user's projection and of the session identity both lead to refresh(), which replaces the whole
 * published value.
 */
#include "viewmodels/membership/membership_decoration_view_model.h"

#include "providers/provider_container.h"
#include "platform/session/session_providers.h"
#include "stores/membership/membership_public_projection_providers.h"

MembershipDecorationViewModel::MembershipDecorationViewModel(ProviderContainer &container, qint64 userId)
    : ScreenStateHolder(MembershipPublicProjection {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0))
    , m_container(container)
    , m_userId(userId)
{
    container.listen(
        this, membershipPublicProjectionProvider(userId), [this](const auto &, const auto &) { refresh(); });
    // A changed identity can alter the result while the projection stays the same, so the first
    // listener alone would not be enough.
    container.listen(this, sessionIdentityProvider, [this](const auto &, const auto &) { refresh(); });
    refresh();
}

MembershipDecorationViewModel::~MembershipDecorationViewModel() = default;

void MembershipDecorationViewModel::showActionError(const QString &)
{
}

void MembershipDecorationViewModel::refresh()
{
    setState(membershipDecorationFor(
        m_container, m_userId, m_container.read(membershipPublicProjectionProvider(m_userId))));
}
