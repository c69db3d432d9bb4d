/*
 * Fills one shared set of menu and sheet looks from the light theme's colours and medium body
 * font; metrics not assigned here keep the defaults of their declarations.
 */
#include "components/common/nuvo_menu_style.h"

#include "constants/theme/nuvo_theme.h"

const NuvoMenuStyle &NuvoMenuStyle::standard()
{
    // The lambda runs only on the first call; later calls get the same object.
    static const NuvoMenuStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        NuvoMenuStyle s;
        s.rowLabel = NuvoTextStyle::make(base, 14, 500, c.text, 1.2);
        s.surface = c.surface;
        s.shadow = c.menuShadow;
        s.barrier = c.menuBarrier;
        s.hover = c.menuHover;
        s.divider = c.outline;
        s.foreground = c.text;
        s.sheetTitle = NuvoTextStyle::make(base, 16, 700, c.text);
        s.optionLabel = NuvoTextStyle::make(base, 14, 400, c.text);
        s.sheetBarrier = c.sheetBarrier;
        s.accent = c.accent;
        return s;
    }();
    return style;
}
