/*
 * Fills the share picker's shared style once, from the light theme, and returns the same const
 * object on later calls.
 */
#include "components/share/share_picker_style.h"

#include "constants/theme/nuvo_theme.h"

const SharePickerStyle &SharePickerStyle::standard()
{
    static const SharePickerStyle style = [] {
        // Stays a named local because c may refer into it until the fields have been copied.
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        SharePickerStyle s;
        s.pageBackground = c.background;
        s.surface = c.surface;
        s.divider = c.outline;
        s.avatarPlaceholder = c.accentPale;
        s.avatarIcon = c.accent;
        s.chevron = c.faint;
        s.accent = c.accent;
        s.cardTint = c.accentPale;
        // The texts share one base font and differ in size, weight and colour.
        s.name = NuvoTextStyle::make(base, 15, 500, c.text);
        s.note = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.dialogTitle = NuvoTextStyle::make(base, 17, 600, c.text);
        s.body = NuvoTextStyle::make(base, 14, 400, c.text);
        s.cardTitle = NuvoTextStyle::make(base, 14, 600, c.text);
        return s;
    }();
    return style;
}
