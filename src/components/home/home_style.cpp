/*
 * Builds the colours and text styles of the home tab from the light theme. standard() fills one
 * HomeStyle on its first call and returns that same const object from then on, so callers may keep
 * the reference. homeStyleWithAlpha() derives the translucent colours from opaque roles.
 */
#include "components/home/home_style.h"

#include "constants/theme/nuvo_theme.h"

namespace {

// Works on a copy, so the theme's own colour stays as it was; alpha runs from 0 to 1 and replaces
// the old value, so 0.12 gives a 12 % tint.
QColor homeStyleWithAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

const HomeStyle &HomeStyle::standard()
{
    static const HomeStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        // Both are theme roles, so changing either token also changes the dots, shade or counter
        // derived from it.
        const QColor white = c.onAccent;
        const QColor black = c.viewerBackground;
        // Sizes such as headerHeight are not assigned below and keep what HomeStyle itself
        // initialises.
        HomeStyle s;
        s.placeholderFill = c.accentPale;
        s.placeholderGradient = homeStyleWithAlpha(c.accent, 0.12);
        s.placeholderIcon = homeStyleWithAlpha(c.accent, 0.48);
        s.brand = NuvoTextStyle::make(base, 21, 800, c.accent);
        s.chipSelected = NuvoTextStyle::make(base, 15, 700, white);
        s.chipUnselected = NuvoTextStyle::make(base, 14, 500, c.muted);
        s.chipSelectedFill = c.accent;
        s.chipUnselectedFill = c.surface;
        s.chipUnselectedBorder = c.outline;
        s.bannerTitle = NuvoTextStyle::make(base, 16, 700, white);
        s.bannerBackground = c.accent;
        s.bannerShade = homeStyleWithAlpha(black, 0.7);
        s.dotActive = white;
        s.dotInactive = homeStyleWithAlpha(white, 0.54);
        s.counter = NuvoTextStyle::make(base, 11, 600, white);
        s.counterBackground = homeStyleWithAlpha(black, 0.32);
        s.cardBorder = c.outline;
        s.cardSurface = c.surface;
        s.cardBadge = c.warning;
        s.cardBadgeMark = white;
        s.tagFill = c.accentPale;
        s.cardName = NuvoTextStyle::make(base, 14, 600, c.text);
        s.tag = NuvoTextStyle::make(base, 11, 600, c.accent);
        s.intro = theme.text(NuvoTextRole::BodySmall);
        s.measureBase = theme.text(NuvoTextRole::BodyMedium);
        return s;
    }();
    return style;
}
