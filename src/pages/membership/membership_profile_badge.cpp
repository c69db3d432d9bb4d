/*
 * Shows or hides a small label according to a user's public projection. The constructor builds the
 * label once and then follows the projection, the session identity and the appearance preview. A
 * change in one of them runs update, which works the visibility out afresh from current values and
 * ignores those passed to the callbacks.
 */
#include "pages/membership/membership_profile_badge.h"

#include "components/membership/membership_appearance_preview.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/membership/membership_public_projection_providers.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kMembershipBadgeGap = 4;

} // namespace

MembershipProfileBadge::MembershipProfileBadge(ProviderContainer &container, qint64 userId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_userId(userId)
{
    const NuvoTheme theme = NuvoTheme::light();
    NuvoTextStyle style = theme.text(NuvoTextRole::BodySmall);
    style.font.setWeight(QFont::DemiBold);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kMembershipBadgeGap, 0, 0);
    m_label = new QLabel(QStringLiteral("会员"), this);
    m_label->setObjectName(QStringLiteral("membership-effective-badge"));
    m_label->setFont(style.font);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors().accent.name(QColor::HexArgb)));
    layout->addWidget(m_label);
    container.listen(this, membershipPublicProjectionProvider(userId), [this](const auto &, const auto &) { update(); });
    container.listen(this, sessionIdentityProvider, [this](const auto &, const auto &) { update(); });
    MembershipAppearancePreview::watch(this, [this] { update(); });
    // Sets the first visibility from the values at hand, without waiting for a change.
    update();
}

// Hides QWidget::update within this class, so a plain update() call here recomputes the badge
// instead of scheduling a repaint.
void MembershipProfileBadge::update()
{
    const MembershipPublicProjection decoration = membershipDecorationFor(
        m_container, m_userId, m_container.read(membershipPublicProjectionProvider(m_userId)));
    // An appearance preview shows the previewed theme alone, without the badge.
    m_shown = decoration.badgeVisible && !MembershipAppearancePreview::of(this);
    // The label, not this view, is hidden: a view without a parent yet must not turn into a window.
    m_label->setVisible(m_shown);
    // Hiding the label does not remove the layout's own margin, so the top margin follows it: 4
    // when shown, 0 when hidden.
    layout()->setContentsMargins(0, m_shown ? kMembershipBadgeGap : 0, 0, 0);
}
