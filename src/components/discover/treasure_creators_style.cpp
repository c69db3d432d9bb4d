/*
 * Fills the colours and text styles of the new creators screen from the light theme; the sizes
 * keep the defaults of the struct.
 */
#include "components/discover/treasure_creators_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

const TreasureCreatorsStyle &TreasureCreatorsStyle::standard()
{
    // Built once, on the first call, and shared by reference from then on, so a later theme change
    // does not reach it. Fonts are made here, so that call needs a running QGuiApplication.
    static const TreasureCreatorsStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        TreasureCreatorsStyle s;
        s.starGradientStart = nuvoWithAlpha(c.warning, 0.72);
        s.starGradientEnd = nuvoWithAlpha(c.accent, 0.72);
        s.starLabelBackground = nuvoWithAlpha(c.onAccent, 0.28);
        s.starText = c.onAccent;
        s.starLabel = NuvoTextStyle::make(base, 12, 600, c.onAccent);
        s.starName = NuvoTextStyle::make(base, 18, 700, c.onAccent);
        s.starIntro = NuvoTextStyle::make(base, 12, 400, nuvoWithAlpha(c.onAccent, 0.9), 1.35);
        s.headingFlame = c.warning;
        s.divider = c.outline;
        s.heading = NuvoTextStyle::make(base, 16, 700, c.text);
        s.empty = NuvoTextStyle::make(base, 14, 400, c.muted);
        // Also colours the ring around grid avatars and the inner tongue of the heading's flame.
        s.tileBackground = c.surface;
        s.tileBorder = c.outline;
        s.avatarFallback = c.accentPale;
        s.pillBackground = c.accentPale;
        s.follow = c.accent;
        s.followed = c.accentPale;
        s.followText = c.onAccent;
        s.followedText = c.accent;
        s.tileName = NuvoTextStyle::make(base, 14, 700, c.text);
        s.pill = NuvoTextStyle::make(base, 11, 500, c.accent);
        s.tileIntro = NuvoTextStyle::make(base, 12, 400, c.muted, 1.35);
        s.stats = NuvoTextStyle::make(base, 11, 400, c.muted);
        // The grid takes only the font from this style; its label colour comes from followText or
        // followedText.
        s.followLabel = NuvoTextStyle::make(base, 13, 600, c.onAccent);
        return s;
    }();
    return style;
}
