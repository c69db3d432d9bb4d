/*
 * Fills the filter page's colours and text styles from the light theme, once, and shares the
 * constant result with the chips and the grid, which read their metrics from it as well.
 */
#include "components/hall/hall_filter_style.h"

#include "constants/theme/nuvo_theme.h"

const HallFilterStyle &HallFilterStyle::standard()
{
    static const HallFilterStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        // Every text style here derives from this one font and differs only in size, weight and
        // colour, so changing the role changes the whole page.
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        HallFilterStyle s;
        s.pageBackground = c.background;
        s.sectionTitle = NuvoTextStyle::make(base, 13, 700, c.muted);
        s.cardBackground = c.surface;
        s.hairline = c.outline;
        s.sortLabel = NuvoTextStyle::make(base, 14, 500, c.text);
        s.sortLabelChosen = c.accent;
        s.radioOff = c.faint;
        s.note = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.chipLabel = NuvoTextStyle::make(base, 13, 500, c.text);
        s.chipBackground = c.surface;
        s.chipBorder = c.outline;
        s.chipText = c.text;
        s.chipSelectedBackground = c.accent;
        s.chipSelectedText = c.onAccent;
        // A chosen preset stays pale with accent text, whereas a selected category chip is filled
        // with the accent and needs the contrasting text colour.
        s.presetChosenBackground = c.accentPale;
        s.presetChosenBorder = c.accent;
        s.presetChosenText = c.accent;
        s.fieldText = NuvoTextStyle::make(base, 14, 400, c.text);
        s.fieldBackground = c.surface;
        s.fieldBorder = c.outline;
        s.fieldHint = c.hint;
        s.footerBackground = c.surface;
        return s;
    }();
    return style;
}
