/*
 * Fills the report form's shared style from the light theme on the first call and returns that
 * same object afterwards; the sizes are not set here and keep the header's defaults.
 */
#include "components/report/report_form_style.h"

#include "constants/theme/nuvo_theme.h"

const ReportFormStyle &ReportFormStyle::standard()
{
    static const ReportFormStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        // The four text styles below all start from this one font.
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        ReportFormStyle s;
        s.pageBackground = c.background;
        s.surface = c.surface;
        s.hairline = c.outline;
        s.thumbnailPlaceholder = c.accentPale;
        s.removeBadge = c.toastBackground;
        s.onRemoveBadge = c.onAccent;
        s.accent = c.accent;
        s.heading = NuvoTextStyle::make(base, 15, 600, c.text);
        s.reason = NuvoTextStyle::make(base, 14, 400, c.text);
        s.fieldText = NuvoTextStyle::make(base, 14, 400, c.text);
        s.hint = NuvoTextStyle::make(base, 12, 400, c.muted, 1.4);
        return s;
    }();
    return style;
}
