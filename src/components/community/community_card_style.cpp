/*
 * Fills the card's shared look from the light theme's colours and body font. This happens once, on
 * the first call of standard, and later calls return the same constant object; sizes keep the
 * defaults of the struct.
 */
#include "components/community/community_card_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

const CommunityCardStyle &CommunityCardStyle::standard()
{
    static const CommunityCardStyle style = [] {
        // Kept in a local because c is read through a reference all the way down this function.
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        CommunityCardStyle s;
        s.background = c.surface;
        s.borderColor = c.outline;
        s.pressed = nuvoWithAlpha(c.text, 0.04);
        s.highlight = c.accent;
        s.chevron = c.faint;
        s.fallbackBackground = c.accentPale;
        s.fallbackIcon = c.accent;
        s.joinBackground = c.accent;
        s.joinText = c.onAccent;
        s.name = NuvoTextStyle::make(base, 15, 700, c.text);
        s.description = NuvoTextStyle::make(base, 12, 400, c.muted, 1.35);
        s.counts = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.join = NuvoTextStyle::make(base, 13, 600, c.onAccent);
        return s;
    }();
    return style;
}
