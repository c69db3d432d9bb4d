#include "components/membership/membership_view_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

const MembershipViewStyle &MembershipViewStyle::standard()
{
    static const MembershipViewStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        MembershipViewStyle s;
        s.surface = c.surface;
        s.highlightedSurface = c.accentPale;
        s.border = c.outline;
        s.accent = c.accent;
        s.pageBackground = c.background;
        s.pressHighlight = nuvoWithAlpha(c.text, 0.06);
        s.themeBase = c.surface;
        s.rowTitle = theme.text(NuvoTextRole::BodyLarge);
        s.rowSubtitle = theme.text(NuvoTextRole::BodySmall);
        s.notice = theme.text(NuvoTextRole::BodyLarge);
        // The theme sizes its fonts in pixels, so a larger title is a larger pixel size (a point size is unset).
        s.headerTitle = NuvoTextStyle::make(
            s.rowTitle.font, qRound(s.rowTitle.pixelSize() * 1.3), QFont::Bold, s.rowTitle.color);
        return s;
    }();
    return style;
}
