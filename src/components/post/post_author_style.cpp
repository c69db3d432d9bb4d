/*
 * Builds the shared look of the author line and the follow button on first use, from the light
 * theme's colors and body font. Later calls return that same object.
 */
#include "components/post/post_author_style.h"

#include "constants/theme/nuvo_theme.h"

const PostAuthorStyle &PostAuthorStyle::standard()
{
    // A static local is initialized once, even when several threads get here together.
    static const PostAuthorStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        PostAuthorStyle s;
        s.verified = c.warning;
        s.name = NuvoTextStyle::make(base, 14, 600, c.text);
        s.subtitle = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.followingBackground = c.accentPale;
        s.followingText = c.accent;
        s.followBackground = c.accent;
        s.followText = c.onAccent;
        s.followLabel = NuvoTextStyle::make(base, 12, 600, c.onAccent);
        return s;
    }();
    return style;
}
