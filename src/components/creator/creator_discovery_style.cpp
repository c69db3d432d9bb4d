/*
 * Builds the title bar's look once from the light theme and hands out that shared instance; sizes
 * come from the struct's defaults.
 */
#include "components/creator/creator_discovery_style.h"

#include "constants/theme/nuvo_theme.h"

const CreatorDiscoveryStyle &CreatorDiscoveryStyle::standard()
{
    static const CreatorDiscoveryStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        // A reference into the local theme, valid just while this lambda runs.
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        CreatorDiscoveryStyle s;
        s.background = c.surface;
        s.foreground = c.text;
        s.title = NuvoTextStyle::make(base, 20, 700, c.text);
        s.subtitle = NuvoTextStyle::make(base, 12, 400, c.muted);
        return s;
    }();
    return style;
}
