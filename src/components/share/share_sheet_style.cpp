/*
 * Builds the share sheet's look once from the light theme and hands out that one shared instance;
 * sizes keep the defaults declared in the struct.
 */
#include "components/share/share_sheet_style.h"

#include "constants/theme/nuvo_theme.h"

const ShareSheetStyle &ShareSheetStyle::standard()
{
    // The lambda runs on the first call only; later calls return the same object.
    static const ShareSheetStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        ShareSheetStyle s;
        s.surface = c.surface;
        s.barrier = c.sheetBarrier;
        s.handle = c.outline;
        s.tile = c.background;
        s.tileHover = c.accentPale;
        s.icon = c.accent;
        s.chevron = c.faint;
        s.title = NuvoTextStyle::make(base, 17, 600, c.text);
        s.tileLabel = NuvoTextStyle::make(base, 15, 500, c.text);
        return s;
    }();
    return style;
}
