/*
 * Builds the shared colours and text styles of the group settings screen from the light theme on
 * the first call and returns the same constant object afterwards. Sizes and gaps are not set here;
 * they keep the defaults written in the struct.
 */
#include "components/messages/group_settings_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

const GroupSettingsStyle &GroupSettingsStyle::standard()
{
    // The lambda runs once, at the first call, and the language makes that initialisation
    // thread-safe. The values are then fixed, so a caller holding the reference sees no later
    // change.
    static const GroupSettingsStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        GroupSettingsStyle s;
        s.pageBackground = c.background;
        s.card = c.surface;
        s.cardBorder = c.outline;
        s.ink = c.text;
        s.muted = c.muted;
        s.danger = c.error;
        s.accent = c.accent;
        s.onAccent = c.onAccent;
        s.avatarPlaceholder = c.accentPale;
        s.avatarGlyph = c.accent;
        s.inviteCircle = c.background;
        s.handle = c.outline;
        // Black here and for the QR ink is fixed rather than taken from the theme's tokens.
        s.barrier = nuvoWithAlpha(Qt::black, 0.48);
        s.qrInk = Qt::black;
        s.sectionTitle = NuvoTextStyle::make(base, 15, 700, c.text);
        s.memberLabel = NuvoTextStyle::make(base, 11, 400, c.muted);
        s.rowTitle = NuvoTextStyle::make(base, 15, 400, c.text);
        s.rowSubtitle = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.actionLabel = NuvoTextStyle::make(base, 14, 500, c.text);
        s.sheetTitle = NuvoTextStyle::make(base, 17, 700, c.text);
        s.message = NuvoTextStyle::make(base, 14, 400, c.muted);
        s.qrName = NuvoTextStyle::make(base, 15, 600, c.text);
        s.qrValidity = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.counter = NuvoTextStyle::make(base, 12, 400, c.muted);
        return s;
    }();
    return style;
}
