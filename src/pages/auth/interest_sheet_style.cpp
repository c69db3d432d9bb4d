/*
 * Fills in the shared look of the interest sheet, taking its colours and fonts from the light
 * theme and leaving the metrics at their in-class defaults.
 */
#include "pages/auth/interest_sheet_style.h"

#include "constants/theme/nuvo_theme.h"

const InterestSheetStyle &InterestSheetStyle::standard()
{
    // Built on the first call and kept until the program ends, so references to it stay valid; a
    // later theme change does not reach it.
    static const InterestSheetStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        InterestSheetStyle s;
        s.background = c.surface;
        s.barrier = c.sheetBarrier;
        s.divider = c.outline;
        s.title = NuvoTextStyle::make(base, 17, 700, c.text);
        s.hint = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.selectedNames = NuvoTextStyle::make(base, 13, 500, c.text);
        s.categoryTitle = NuvoTextStyle::make(base, 15, 600, c.text);
        s.chipLabel = NuvoTextStyle::make(base, 14, 500, c.text);
        s.chipSelectedLabel = NuvoTextStyle::make(base, 14, 600, c.onAccent);
        s.chipFill = c.surface;
        s.chipSelectedFill = c.accent;
        s.chipOutline = c.outline;
        s.chipCheck = c.onAccent;
        return s;
    }();
    return style;
}
