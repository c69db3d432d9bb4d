/*
 * Builds the row style from the light theme on the first call and returns that same constant
 * object afterwards; spacings and sizes not set here keep their defaults from the struct.
 */
#include "pages/messages/friend_request_style.h"

#include "constants/theme/nuvo_theme.h"

const FriendRequestStyle &FriendRequestStyle::standard()
{
    static const FriendRequestStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        FriendRequestStyle s;
        s.background = c.background;
        s.surface = c.surface;
        s.divider = c.outline;
        s.accent = c.accent;
        s.onAccent = c.onAccent;
        s.avatarFallback = c.accentPale;
        s.name = theme.text(NuvoTextRole::BodyLarge);
        // Font and colour changes have to follow the theme.text() assignment, which replaces the
        // whole text style.
        s.name.font.setBold(true);
        s.name.color = c.text;
        s.detail = theme.text(NuvoTextRole::BodySmall);
        s.detail.font.setPixelSize(12);
        s.detail.color = c.muted;
        s.buttonText = theme.text(NuvoTextRole::LabelMedium);
        s.buttonText.color = c.text;
        s.initial = theme.text(NuvoTextRole::TitleMedium);
        s.initial.color = c.accent;
        return s;
    }();
    return style;
}
