/*
 * Builds the one look shared by public profiles from the light theme. Colours come from the
 * theme's tokens, and each text style takes the BodyMedium font and sets its own size, weight and
 * colour. The pixel sizes are not touched here and keep the defaults from the struct.
 */
#include "components/user/public_user_profile_style.h"

#include "constants/theme/nuvo_color_tokens.h"
#include "constants/theme/nuvo_theme.h"

const PublicUserProfileStyle &PublicUserProfileStyle::standard()
{
    // The lambda runs on the first call and its result is kept for the life of the process, so the
    // returned reference stays valid.
    static const PublicUserProfileStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        PublicUserProfileStyle s;
        s.background = c.background;
        s.card = c.surface;
        s.divider = c.outline;
        s.accent = c.accent;
        s.onAccent = c.onAccent;
        s.muted = c.muted;
        s.chip = c.accentPale;
        s.avatarFallback = c.accentPale;
        s.name = NuvoTextStyle::make(base, 20, 700, c.text);
        s.bio = NuvoTextStyle::make(base, 14, 400, c.muted, 1.4);
        s.tag = NuvoTextStyle::make(base, 12, 500, c.accent);
        s.button = NuvoTextStyle::make(base, 14, 600, c.text);
        s.factLabel = NuvoTextStyle::make(base, 14, 700, c.text);
        s.factValue = NuvoTextStyle::make(base, 14, 400, c.muted);
        s.sectionTitle = NuvoTextStyle::make(base, 16, 700, c.text);
        s.link = NuvoTextStyle::make(base, 14, 500, c.accent);
        s.empty = NuvoTextStyle::make(base, 14, 400, c.muted);
        s.fallbackGlyph = NuvoTextStyle::make(base, 32, 700, c.accent);
        return s;
    }();
    return style;
}
