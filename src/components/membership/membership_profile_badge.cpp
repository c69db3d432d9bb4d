/*
 * Shows a small accent label while the decoration state wants the badge and the view is not inside
 * an appearance preview. Changes of either source call update(), which works out visibility afresh
 * and sets the label and top margin together.
 */
#include "components/membership/membership_profile_badge.h"

#include "components/common/nuvo_label.h"
#include "components/membership/membership_appearance_preview.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/membership/membership_decoration_state.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kMembershipBadgeGap = 4;

} // namespace

MembershipProfileBadge::MembershipProfileBadge(std::shared_ptr<MembershipDecorationState> decoration, QWidget *parent)
    : QWidget(parent)
    , m_decoration(std::move(decoration))
{
    const NuvoTheme theme = NuvoTheme::light();
    NuvoTextStyle style = theme.text(NuvoTextRole::BodySmall);
    style.font.setWeight(QFont::DemiBold);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kMembershipBadgeGap, 0, 0);
    m_label = new NuvoLabel(QStringLiteral("会员"), this);
    m_label->setObjectName(QStringLiteral("membership-effective-badge"));
    m_label->setFont(style.font);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colors().accent.name(QColor::HexArgb)));
    layout->addWidget(m_label);
    connect(m_decoration.get(), &StateHolderBase::stateChanged, this, [this] { update(); });
    MembershipAppearancePreview::watch(this, [this] { update(); });
    // Needs the label and layout to exist, and gives them their first state, since both
    // subscriptions only report later changes.
    update();
}

MembershipProfileBadge::~MembershipProfileBadge() = default;

// Hides QWidget::update(), so within this class a plain update() recomputes the badge instead of
// requesting a repaint.
void MembershipProfileBadge::update()
{
    // An appearance preview shows the previewed theme alone, without the badge.
    m_shown = m_decoration->state().badgeVisible && !MembershipAppearancePreview::of(this);
    // The label, not this view, is hidden: a view without a parent yet must not turn into a window.
    m_label->setVisible(m_shown);
    // The gap goes with the label: 4 above it when shown, 0 when hidden, so the empty view adds no
    // height.
    layout()->setContentsMargins(0, m_shown ? kMembershipBadgeGap : 0, 0, 0);
}
