/*
 * Fills in the discover tab's colours and text styles from the light theme once, on first use, and
 * hands out the same object afterwards. Sizes and gaps are not set here and keep the struct's
 * defaults.
 */
#include "components/discover/discover_page_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

const DiscoverPageStyle &DiscoverPageStyle::standard()
{
    static const DiscoverPageStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        // Held by reference, so theme stays a named local that lives as long as c is used.
        const NuvoColorTokens &c = theme.colors();
        // Every text style below starts from this font and sets its own size and weight, so
        // another base font changes them all.
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        DiscoverPageStyle s;
        s.skeleton = nuvoWithAlpha(c.outline, 0.45);
        s.noticeBackground = c.accentPale;
        s.noticeIcon = c.accent;
        s.notice = NuvoTextStyle::make(base, 13, 400, c.text);
        s.followingBackground = c.surface;
        s.moreCircle = c.accentPale;
        s.moreIcon = c.accent;
        s.placeholder = c.accentPale;
        s.placeholderIcon = c.accent;
        s.avatarName = NuvoTextStyle::make(base, 12, 400, c.text);
        s.errorIcon = c.muted;
        s.errorText = NuvoTextStyle::make(base, 15, 500, c.text);
        s.emptyText = NuvoTextStyle::make(base, 14, 400, c.muted);
        s.sectionTitle = NuvoTextStyle::make(base, 16, 700, c.text);
        s.fab = c.accent;
        s.fabIcon = c.onAccent;
        s.fabShadow = nuvoWithAlpha(c.text, 0.18);
        s.background = c.background;
        s.surface = c.surface;
        return s;
    }();
    return style;
}
