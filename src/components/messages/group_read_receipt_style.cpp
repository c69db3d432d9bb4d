/*
 * Builds the shared receipt style from the light theme on the first call and returns that same
 * object afterwards, so references to it stay valid.
 */
#include "components/messages/group_read_receipt_style.h"

#include "constants/theme/nuvo_theme.h"

const GroupReadReceiptStyle &GroupReadReceiptStyle::standard()
{
    static const GroupReadReceiptStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        GroupReadReceiptStyle s;
        s.label = theme.text(NuvoTextRole::LabelSmall);
        s.partlyRead = c.muted;
        s.allRead = c.accent;
        s.title = theme.text(NuvoTextRole::TitleMedium);
        s.body = theme.text(NuvoTextRole::BodyMedium);
        s.note = theme.text(NuvoTextRole::LabelSmall);
        s.tabSelected = c.accent;
        // Only this copy becomes translucent; allRead and spinner keep the accent as the theme
        // gives it.
        s.tabSelected.setAlphaF(0.08f);
        s.tabText = c.text;
        s.spinner = c.accent;
        s.avatarPlaceholder = c.accentPale;
        return s;
    }();
    return style;
}
