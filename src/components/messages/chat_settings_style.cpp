/*
 * Builds the look of the chat settings from the light theme's tokens on the first call to
 * standard() and hands out the same constant object from then on. All text styles start from the
 * BodyMedium font, so a change to that role reaches each of them. Sizes keep the defaults declared
 * with the struct.
 */
#include "components/messages/chat_settings_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

const ChatSettingsStyle &ChatSettingsStyle::standard()
{
    static const ChatSettingsStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        ChatSettingsStyle s;
        s.pageBackground = c.background;
        s.surface = c.surface;
        s.ink = c.text;
        s.muted = c.muted;
        s.divider = c.outline;
        s.danger = c.error;
        // Derived from the same error token as danger, so the busy look follows when that token
        // changes.
        s.dangerDisabled = nuvoWithAlpha(c.error, 0.4);
        s.onDanger = c.onAccent;
        s.accent = c.accent;
        s.handle = c.outline;
        s.avatarPlaceholder = c.accentPale;
        s.avatarGlyph = c.accent;
        s.sheetBarrier = nuvoWithAlpha(Qt::black, 0.45);
        s.displayName = NuvoTextStyle::make(base, 16, 600, c.text);
        s.rowText = NuvoTextStyle::make(base, 15, 400, c.text);
        s.removeLabel = NuvoTextStyle::make(base, 15, 600, c.onAccent);
        s.sheetTitle = NuvoTextStyle::make(base, 17, 700, c.text);
        s.description = NuvoTextStyle::make(base, 12, 400, c.muted, 1.4);
        s.message = NuvoTextStyle::make(base, 14, 400, c.muted);
        return s;
    }();
    return style;
}
