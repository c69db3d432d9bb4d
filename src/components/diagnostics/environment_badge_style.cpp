/*
 * Builds the badge's style once, on first use: two colours from the light theme, sizes from the
 * struct's defaults.
 */
#include "components/diagnostics/environment_badge_style.h"

#include "constants/theme/nuvo_color_tokens.h"

const EnvironmentBadgeStyle &EnvironmentBadgeStyle::standard()
{
    static const EnvironmentBadgeStyle style = [] {
        const NuvoColorTokens c = NuvoColorTokens::light();
        EnvironmentBadgeStyle s;
        s.background = c.accent;
        s.text = c.onAccent;
        return s;
    }();
    return style;
}
