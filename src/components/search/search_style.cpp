/*
 * Builds one shared set of colours and text styles on the first call to standard() and hands out
 * the same const object afterwards.
 */
#include "components/search/search_style.h"

#include "constants/theme/nuvo_theme.h"

const SearchStyle &SearchStyle::standard()
{
    static const SearchStyle style = [] {
        // Read once while the static is filled, so a later change of theme doesn't reach the
        // style.
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        SearchStyle s;
        s.pageBackground = c.background;
        s.surface = c.surface;
        // A fixed colour, like the chip fill and the highlight below; changing the theme's tokens
        // leaves these three as they are.
        s.fieldBackground = QColor(0xF2, 0xF4, 0xF3);
        s.chipBackground = QColor(0xF2, 0xF4, 0xF3);
        s.hairline = c.outline;
        s.ink = c.text;
        s.muted = c.muted;
        s.accent = c.accent;
        s.highlight = QColor(0x31, 0x5B, 0x48);
        s.followedBackground = c.accentPale;
        s.onAccent = c.onAccent;
        s.sectionTitle = NuvoTextStyle::make(base, 15, 600, c.text);
        s.field = NuvoTextStyle::make(base, 14, 400, c.text);
        s.chip = NuvoTextStyle::make(base, 13, 400, c.text);
        s.row = NuvoTextStyle::make(base, 14, 400, c.text);
        s.name = NuvoTextStyle::make(base, 15, 600, c.text);
        s.meta = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.message = NuvoTextStyle::make(base, 14, 400, c.muted);
        return s;
    }();
    return style;
}
