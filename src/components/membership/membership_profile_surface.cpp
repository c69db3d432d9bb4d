/*
 * Picks the theme for the surface it derives from. Both decoration changes and preview changes run
 * refresh(), which reads the two sources again and hands one theme to setTheme().
 */
#include "components/membership/membership_profile_surface.h"

#include "components/membership/membership_appearance_preview.h"
#include "viewmodels/membership/membership_decoration_state.h"

MembershipProfileSurface::MembershipProfileSurface(
    std::shared_ptr<MembershipDecorationState> decoration, QWidget *child, QWidget *parent)
    : ProfileThemeSurface(child, parent)
    , m_decoration(std::move(decoration))
{
    connect(m_decoration.get(), &StateHolderBase::stateChanged, this, &MembershipProfileSurface::refresh);
    MembershipAppearancePreview::watch(this, [this] { refresh(); });
    refresh();
}

MembershipProfileSurface::~MembershipProfileSurface() = default;

qint64 MembershipProfileSurface::userId() const
{
    return m_decoration->userId();
}

void MembershipProfileSurface::refresh()
{
    // The preview wins: a decoration change inside one only sets the previewed theme again. The
    // flag is true just for that case.
    if (const MembershipAppearancePreview *scope = MembershipAppearancePreview::of(this)) {
        setTheme(scope->themeId(), true);
        return;
    }
    setTheme(m_decoration->state().themeId, false);
}
