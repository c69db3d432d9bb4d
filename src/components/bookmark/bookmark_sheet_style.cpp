/*
 * Fills the colours and text styles of the bookmark views from the light theme and shares the
 * result as one constant object. Sizes are not set here: they keep the defaults written in the
 * struct, so a new colour or text style needs a line here while a new size does not.
 */
#include "components/bookmark/bookmark_sheet_style.h"

#include "constants/theme/nuvo_theme.h"

const BookmarkSheetStyle &BookmarkSheetStyle::standard()
{
    // Runs once, on the first call, and C++ makes that initialisation thread-safe; later calls
    // return the same object.
    static const BookmarkSheetStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        BookmarkSheetStyle s;
        s.cardBorderColor = c.outline;
        s.cardSurface = c.surface;
        s.cardHighlight = c.accentPale;
        s.accent = c.accent;
        s.disabled = c.mutedDisabled;
        s.progressTrack = c.accentPale;
        s.sheetSurface = c.surface;
        s.sheetBarrier = c.sheetBarrier;
        s.pageBackground = c.background;
        s.danger = c.error;
        s.handleActive = c.accent;
        s.handleIdle = c.muted;
        s.largeTitle = NuvoTextStyle::make(base, 20, 700, c.text);
        s.mediumTitle = NuvoTextStyle::make(base, 16, 600, c.text);
        s.smallTitle = NuvoTextStyle::make(base, 15, 600, c.text);
        s.title = NuvoTextStyle::make(base, 18, 700, c.text);
        s.heading = NuvoTextStyle::make(base, 15, 600, c.text);
        s.body = NuvoTextStyle::make(base, 14, 400, c.text, 1.4);
        s.note = NuvoTextStyle::make(base, 12, 400, c.muted, 1.4);
        s.rowLabel = NuvoTextStyle::make(base, 15, 400, c.text);
        return s;
    }();
    return style;
}
