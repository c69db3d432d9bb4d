/*
 * Fills the colours and the shortcut font from the light theme once, on first use, and shares that
 * one constant instance; the remaining measures keep the defaults declared in the struct.
 */
#include "components/membership/membership_entries_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

const MembershipEntriesStyle &MembershipEntriesStyle::standard()
{
    static const MembershipEntriesStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        MembershipEntriesStyle s;
        s.accent = c.accent;
        s.pressHighlight = nuvoWithAlpha(c.accent, 0.10);
        s.shortcutFont = theme.text(NuvoTextRole::LabelSmall).font;
        // Size and weight are overridden after the theme font is copied, since the assignment
        // would replace them.
        s.shortcutFont.setPixelSize(12);
        s.shortcutFont.setWeight(QFont::Medium);
        return s;
    }();
    return style;
}
