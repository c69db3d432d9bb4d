/*
 * Fills the colours and text styles of the shared post media style from the light theme, leaving
 * sizes and intervals at the defaults in the struct.
 */
#include "components/post/post_media_style.h"

#include "constants/theme/nuvo_theme.h"

const PostMediaStyle &PostMediaStyle::standard()
{
    // Built on the first call and kept for the whole run, so callers may hold the reference; later
    // theme changes do not reach it.
    static const PostMediaStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        PostMediaStyle s;
        s.tileBackground = c.accentPale;
        s.placeholderIcon = c.accent;
        s.focusRing = c.accent;
        s.statusText = theme.text(NuvoTextRole::BodySmall);
        // Changes only this style's own copy, so the theme's small body text keeps its colour.
        s.statusText.color = c.accent;
        s.statusDisabled = c.muted;
        s.retryText = theme.text(NuvoTextRole::BodySmall);
        s.retryText.color = c.muted;
        s.retryBackground = c.imageFailureTile;
        s.sortTitle = theme.text(NuvoTextRole::TitleMedium);
        s.sortHint = theme.text(NuvoTextRole::BodySmall);
        s.sortHint.font.setPixelSize(13);
        s.sortHint.color = c.muted;
        s.sortRowLabel = theme.text(NuvoTextRole::BodyMedium);
        s.sortDivider = c.outline;
        s.sortIcon = c.text;
        s.sortIconDisabled = c.outline;
        s.sortDropIndicator = c.accent;
        s.sortRowSelected = c.accentPale;
        return s;
    }();
    return style;
}
