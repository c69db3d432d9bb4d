/*
 * Fills the one shared set of looks for the friends tab: colours and text styles come from the
 * light theme, while the sizes keep the defaults given in the struct.
 */
#include "pages/messages/friends_tab_style.h"

#include "constants/theme/nuvo_theme.h"

const FriendsTabStyle &FriendsTabStyle::standard()
{
    // Built on the first call only; later calls return the same object, so a reference to it can
    // be kept.
    static const FriendsTabStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        FriendsTabStyle s;
        s.background = c.background;
        s.surface = c.surface;
        s.divider = c.outline;
        s.title = theme.text(NuvoTextRole::BodyLarge);
        s.header = theme.text(NuvoTextRole::LabelMedium);
        s.header.color = c.muted;
        s.emptyTitle = theme.text(NuvoTextRole::TitleMedium);
        s.emptyBody = theme.text(NuvoTextRole::BodySmall);
        s.emptyBody.color = c.muted;
        s.badge = theme.text(NuvoTextRole::LabelSmall);
        s.badge.font.setBold(true);
        s.badge.color = c.onAccent;
        s.railLetter = theme.text(NuvoTextRole::LabelSmall);
        s.railLetter.color = c.muted;
        s.muted = c.muted;
        s.accent = c.accent;
        s.onAccent = c.onAccent;
        s.badgeFill = c.danger;
        s.requestsIcon = c.warning;
        s.requestsTile = c.warning;
        // The tile is the icon's own colour at 12 percent opacity, so the surface beneath shows
        // through.
        s.requestsTile.setAlphaF(0.12f);
        s.noticesIcon = c.accent;
        s.noticesTile = c.accentPale;
        s.avatarPlaceholder = c.accentPale;
        s.placeholderBar = c.outline;
        return s;
    }();
    return style;
}
