/*
 * Fills the colours and text styles of the mine tab from the light theme, while the sizes keep the
 * defaults of the struct. The one shared instance is built on the first call of standard() and
 * stays unchanged from then on.
 */
#include "components/mine/mine_home_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

const MineHomeStyle &MineHomeStyle::standard()
{
    // A function static runs this lambda once, even when several threads call first.
    static const MineHomeStyle style = [] {
        // Kept as a local so that the colour reference below stays valid while the styles are
        // made.
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        // All text styles start from this font, so a change of family here reaches each of them.
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        MineHomeStyle s;
        s.ink = c.text;
        s.muted = c.muted;
        s.hairline = c.outline;
        s.brand = c.accent;
        s.danger = c.error;
        s.surface = c.surface;
        s.pageBackground = c.background;
        s.pressHighlight = nuvoWithAlpha(c.text, 0.06);
        s.verifiedMark = c.accent;
        s.nickname = NuvoTextStyle::make(base, 20, 700, c.text);
        s.identity = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.bio = NuvoTextStyle::make(base, 13, 400, c.muted, 1.4);
        s.pill = NuvoTextStyle::make(base, 11, 600, c.accent);
        s.statCount = NuvoTextStyle::make(base, 17, 700, c.text);
        s.statLabel = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.quickLabel = NuvoTextStyle::make(base, 12, 500, c.text);
        s.quickCount = NuvoTextStyle::make(base, 15, 700, c.text);
        s.cardTitle = NuvoTextStyle::make(base, 15, 600, c.text);
        s.body = NuvoTextStyle::make(base, 13, 400, c.muted, 1.4);
        s.errorTitle = NuvoTextStyle::make(base, 15, 600, c.text);
        s.dialogTitle = NuvoTextStyle::make(base, 17, 700, c.text);
        s.sheetTitle = NuvoTextStyle::make(base, 17, 700, c.text);
        s.action = NuvoTextStyle::make(base, 14, 500, c.text);
        return s;
    }();
    return style;
}
