/*
 * Derives the shared colours and text styles of the activity screens from the light theme and adds
 * them to the metrics that the struct sets by default.
 */
#include "pages/home/activity_page_style.h"

#include "constants/theme/nuvo_theme.h"

// Built on the first call and then shared, so references stay valid while the program runs, but
// later theme changes do not reach it.
const ActivityPageStyle &ActivityPageStyle::standard()
{
    static const ActivityPageStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        ActivityPageStyle s;
        s.pageBackground = c.background;
        s.section = c.surface;
        s.text = c.text;
        s.muted = c.muted;
        s.accent = c.accent;
        s.onAccent = c.onAccent;
        s.outline = c.outline;
        s.backButtonFill = c.surface;
        // Only this copy of the surface colour becomes translucent; section keeps the opaque one.
        s.backButtonFill.setAlphaF(0.85f);
        s.pillFill = c.accentPale;
        s.title = NuvoTextStyle::make(base, 20, 700, c.text);
        s.heading = NuvoTextStyle::make(base, 16, 700, c.text);
        s.body = NuvoTextStyle::make(base, 14, 400, c.text, 1.5);
        s.small = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.pill = NuvoTextStyle::make(base, 12, 500, c.accent);
        s.ruleNumber = NuvoTextStyle::make(base, 11, 700, c.onAccent);
        s.tabSelected = NuvoTextStyle::make(base, 15, 700, c.text);
        s.tabUnselected = NuvoTextStyle::make(base, 15, 400, c.muted);
        return s;
    }();
    return style;
}
