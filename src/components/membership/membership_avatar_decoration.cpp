/*
 * Feeds the framed avatar its frame id from two sources: the shared decoration state and the
 * preview scope above the widget. Changes in either lead to refresh(), where a preview scope wins
 * and clears the frame.
 */
#include "components/membership/membership_avatar_decoration.h"

#include "components/membership/membership_appearance_preview.h"
#include "viewmodels/membership/membership_decoration_state.h"

MembershipAvatarDecoration::MembershipAvatarDecoration(std::shared_ptr<MembershipDecorationState> decoration, int size,
    QWidget *child, QWidget *overlay, bool reserveFrameSpace, QWidget *parent)
    : MembershipFramedAvatar(
        size, child, overlay, QStringLiteral("membership-effective-frame"), reserveFrameSpace, parent)
    , m_decoration(std::move(decoration))
{
    connect(m_decoration.get(), &StateHolderBase::stateChanged, this, &MembershipAvatarDecoration::refresh);
    MembershipAppearancePreview::watch(this, [this] { refresh(); });
    // Setting up the watch doesn't call back, so the first frame has to be applied here, after
    // both subscriptions are in place.
    refresh();
}

MembershipAvatarDecoration::~MembershipAvatarDecoration() = default;

qint64 MembershipAvatarDecoration::userId() const
{
    return m_decoration->userId();
}

void MembershipAvatarDecoration::refresh()
{
    if (MembershipAppearancePreview::of(this)) {
        setFrameId(std::nullopt);
        return;
    }
    setFrameId(m_decoration->state().frameId);
}
