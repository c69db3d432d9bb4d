/*
 * Builds the calendar's colours and fonts from the light theme on the first call and hands out
 * that same instance afterwards.
 */
#include "components/common/nuvo_calendar_style.h"

#include "constants/theme/nuvo_theme.h"

const NuvoCalendarStyle &NuvoCalendarStyle::standard()
{
    static const NuvoCalendarStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        NuvoCalendarStyle s;
        s.day = c.text;
        s.outsideDay = c.calendarOutsideDay;
        s.selected = c.accent;
        s.onSelected = c.onAccent;
        s.band = c.accentPale;
        s.weekday = c.muted;
        s.dayFont = theme.text(NuvoTextRole::BodyMedium).font;
        s.dayFont.setPixelSize(14);
        // Copied from dayFont, so family and weight match and only the pixel size differs.
        s.weekdayFont = s.dayFont;
        s.weekdayFont.setPixelSize(12);
        return s;
    }();
    return style;
}
