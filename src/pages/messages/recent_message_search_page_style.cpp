/*
 * Fills in the colours and text styles from the light theme, while sizes keep the defaults of
 * their member declarations.
 */
#include "pages/messages/recent_message_search_page_style.h"

#include "constants/theme/nuvo_theme.h"

const RecentMessageSearchPageStyle &RecentMessageSearchPageStyle::standard()
{
    // Built once, on the first call, and shared by reference afterwards. It holds fonts, so that
    // call has to come after the application object exists.
    static const RecentMessageSearchPageStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        RecentMessageSearchPageStyle s;
        s.pageBackground = c.background;
        s.surface = c.surface;
        s.divider = c.outline;
        s.accent = c.accent;
        s.chipFill = c.accentPale;
        s.avatarPlaceholder = c.accentPale;
        s.tileFill = c.accentPale;
        // Each text style starts from the same body font and differs in size, weight and colour.
        s.name = NuvoTextStyle::make(base, 14, 500, c.text);
        s.time = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.preview = NuvoTextStyle::make(base, 14, 400, c.text);
        s.caption = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.note = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.dayHeading = NuvoTextStyle::make(base, 13, 600, c.text);
        return s;
    }();
    return style;
}
