#include "components/membership/membership_profile_surface.h"

#include "components/membership/membership_appearance_preview.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/membership/membership_public_projection_providers.h"

MembershipProfileSurface::MembershipProfileSurface(
    ProviderContainer &container, qint64 userId, QWidget *child, QWidget *parent)
    : ProfileThemeSurface(child, parent)
    , m_container(container)
    , m_userId(userId)
{
    container.listen(this, membershipPublicProjectionProvider(userId), [this](const auto &, const auto &) { refresh(); });
    container.listen(this, sessionIdentityProvider, [this](const auto &, const auto &) { refresh(); });
    MembershipAppearancePreview::watch(this, [this] { refresh(); });
    refresh();
}

void MembershipProfileSurface::refresh()
{
    if (const MembershipAppearancePreview *scope = MembershipAppearancePreview::of(this)) {
        setTheme(scope->themeId(), true);
        return;
    }
    const MembershipPublicProjection decoration = membershipDecorationFor(
        m_container, m_userId, m_container.read(membershipPublicProjectionProvider(m_userId)));
    setTheme(decoration.themeId, false);
}
