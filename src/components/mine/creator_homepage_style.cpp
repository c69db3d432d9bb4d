/*
 * Derives the colours and text styles of the homepage screens from the light theme's tokens, while
 * sizes keep the defaults in the struct. standard() builds the object on its first call and
 * returns that same const object from then on.
 */
#include "components/mine/creator_homepage_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

const CreatorHomepageStyle &CreatorHomepageStyle::standard()
{
    static const CreatorHomepageStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        CreatorHomepageStyle s;
        s.page = c.background;
        s.card = c.surface;
        s.hairline = c.outline;
        s.ink = c.text;
        s.muted = c.muted;
        s.brand = c.accent;
        // Badge grounds are their ink colour at low opacity, 0.12 here, so a changed token moves
        // ink and ground together.
        s.editableGround = nuvoWithAlpha(c.accent, 0.12);
        s.lockedInk = c.muted;
        s.lockedGround = nuvoWithAlpha(c.muted, 0.12);
        s.certifiedInk = c.warning;
        s.certifiedGround = nuvoWithAlpha(c.warning, 0.14);
        s.placeholderGround = c.accentPale;
        s.busyVeil = nuvoWithAlpha(c.text, 0.25);
        s.chipGround = nuvoWithAlpha(c.muted, 0.10);
        s.cropBackground = c.viewerBackground;
        s.cropInk = c.onAccent;
        s.cropFrame = c.onAccent;
        // The shade is the crop page's background colour at 0.55, so the picture outside the frame
        // fades towards the page.
        s.cropShade = nuvoWithAlpha(c.viewerBackground, 0.55);
        // All text styles start from the one base font taken from the theme's body text.
        s.cardTitle = NuvoTextStyle::make(base, 15, QFont::Bold, c.text);
        s.sectionTitle = NuvoTextStyle::make(base, 12, QFont::Bold, c.muted);
        s.body = NuvoTextStyle::make(base, 14, QFont::Normal, c.text);
        s.small = NuvoTextStyle::make(base, 12, QFont::Normal, c.muted);
        s.badge = NuvoTextStyle::make(base, 11, QFont::Medium, c.muted);
        s.name = NuvoTextStyle::make(base, 15, QFont::Bold, c.text);
        return s;
    }();
    return style;
}
