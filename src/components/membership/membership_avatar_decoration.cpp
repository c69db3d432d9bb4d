#include "components/membership/membership_avatar_decoration.h"

#include "components/membership/membership_appearance_preview.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/membership/membership_public_projection_providers.h"

MembershipAvatarDecoration::MembershipAvatarDecoration(ProviderContainer &container, qint64 userId, int size,
    QWidget *child, QWidget *overlay, bool reserveFrameSpace, QWidget *parent)
    : MembershipFramedAvatar(size, child, overlay, QStringLiteral("membership-effective-frame"), reserveFrameSpace, parent)
    , m_container(container)
    , m_userId(userId)
{
    container.listen(this, membershipPublicProjectionProvider(userId), [this](const auto &, const auto &) { refresh(); });
    container.listen(this, sessionIdentityProvider, [this](const auto &, const auto &) { refresh(); });
    MembershipAppearancePreview::watch(this, [this] { refresh(); });
    refresh();
}

void MembershipAvatarDecoration::refresh()
{
    if (MembershipAppearancePreview::of(this)) {
        setFrameId(std::nullopt);
        return;
    }
    const MembershipPublicProjection decoration = membershipDecorationFor(
        m_container, m_userId, m_container.read(membershipPublicProjectionProvider(m_userId)));
    setFrameId(decoration.frameId);
}
