/*
 * Maps the light theme's text roles and colours onto the looks of the group notice screen; the
 * sizes keep the defaults of the struct.
 */
#include "components/messages/group_notice_style.h"

#include "constants/theme/nuvo_theme.h"

const GroupNoticeStyle &GroupNoticeStyle::standard()
{
    // Built on the first call and shared from then on, so the returned reference stays valid and
    // later calls cost nothing.
    static const GroupNoticeStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        GroupNoticeStyle s;
        s.sectionTitle = theme.text(NuvoTextRole::TitleLarge);
        s.sectionTitle.font.setBold(true);
        s.name = theme.text(NuvoTextRole::BodyLarge);
        s.name.font.setBold(true);
        s.body = theme.text(NuvoTextRole::BodyMedium);
        s.small = theme.text(NuvoTextRole::LabelSmall);
        s.accent = c.accent;
        s.muted = c.muted;
        s.badge = c.warning;
        s.onBadge = c.onAccent;
        s.danger = c.danger;
        // The danger colour again at a tenth of its opacity, so the background behind it shows
        // through.
        s.dangerPale = c.danger;
        s.dangerPale.setAlphaF(0.1f);
        s.cardFill = c.surface;
        s.cardBorder = c.outline;
        s.messageFill = c.background;
        s.avatarFill = c.accentPale;
        s.divider = c.outline;
        return s;
    }();
    return style;
}
