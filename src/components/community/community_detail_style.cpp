/*
 * Fills the look of the community page from the light theme: its colour tokens and its medium body
 * font. standard() builds the values on the first call and gives later callers a reference to the
 * same object. The lengths are not set here, so they keep the defaults written in the struct.
 */
#include "components/community/community_detail_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

const CommunityDetailStyle &CommunityDetailStyle::standard()
{
    // The lambda runs once, even if several threads make the first call together.
    static const CommunityDetailStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        CommunityDetailStyle s;
        s.background = c.background;
        s.surface = c.surface;
        s.coverTop = nuvoWithAlpha(c.accent, 0.24);
        s.coverBottom = nuvoWithAlpha(c.accent, 0.94);
        s.roundButtonFill = nuvoWithAlpha(Qt::black, 0.28);
        s.onCover = c.onAccent;
        s.accent = c.accent;
        s.onAccent = c.onAccent;
        s.danger = c.danger;
        s.outline = c.outline;
        s.muted = c.muted;
        s.title = NuvoTextStyle::make(base, 22, 700, c.onAccent, 1.3);
        s.stats = NuvoTextStyle::make(base, 13, 500, nuvoWithAlpha(c.onAccent, 0.9));
        s.description = NuvoTextStyle::make(base, 13, 400, nuvoWithAlpha(c.onAccent, 0.86), 1.4);
        s.entry = NuvoTextStyle::make(base, 13, 600, c.accent);
        s.status = NuvoTextStyle::make(base, 14, 400, c.muted);
        s.bar = NuvoTextStyle::make(base, 15, 600, c.onAccent);
        return s;
    }();
    return style;
}
