/*
 * Derives the fonts and colours shared by the moderation widgets from the light theme, once for
 * the whole program. Spacings, insets and radii are not assigned here and keep what default
 * construction gives them.
 */
#include "components/community/moderation_view_style.h"

#include "constants/theme/nuvo_theme.h"

const ModerationViewStyle &ModerationViewStyle::standard()
{
    // Built on the first call and then reused, so returned references stay valid while later theme
    // changes have no effect. That call creates fonts, so it needs a running QGuiApplication.
    static const ModerationViewStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        ModerationViewStyle s;
        s.accent = c.accent;
        s.pageBackground = c.background;
        s.cardTitle = NuvoTextStyle::make(base, 14, 600, c.text);
        s.statusTitle = NuvoTextStyle::make(base, 16, 600, c.text);
        s.line = NuvoTextStyle::make(base, 13, 400, c.text, 1.4);
        // Differs from line in colour only; a change of size should be made to both to keep them
        // even.
        s.grey = NuvoTextStyle::make(base, 13, 400, c.muted, 1.4);
        s.sheetSurface = c.surface;
        s.sheetBarrier = c.sheetBarrier;
        s.fieldBorder = c.outline;
        s.sheetTitle = theme.text(NuvoTextRole::TitleMedium);
        s.sheetDescription = NuvoTextStyle::make(base, 13, 400, c.muted, 1.4);
        s.reason = NuvoTextStyle::make(base, 14, 400, c.text);
        s.noteLabel = NuvoTextStyle::make(base, 14, 600, c.text);
        s.counter = NuvoTextStyle::make(base, 12, 400, c.muted);
        return s;
    }();
    return style;
}
