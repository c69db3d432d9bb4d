/*
 * Fills the shared look of the pinned-message banner, stripe and list sheet from the light theme.
 * Only colours and text styles are set here; sizes keep the defaults of the struct's declaration.
 */
#include "components/messages/group_pinned_message_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

const GroupPinnedMessageStyle &GroupPinnedMessageStyle::standard()
{
    // Built on the first call and constant afterwards, so callers may keep the returned reference.
    static const GroupPinnedMessageStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        GroupPinnedMessageStyle s;
        s.surface = c.surface;
        s.border = c.outline;
        // Each text style starts as a copy of a theme role, so changing its weight or colour
        // leaves the theme and the other styles alone.
        s.label = theme.text(NuvoTextRole::BodyMedium);
        s.label.font.setWeight(QFont::Bold);
        s.label.color = c.text;
        s.preview = theme.text(NuvoTextRole::BodyMedium);
        s.preview.color = c.text;
        s.meta = theme.text(NuvoTextRole::LabelSmall);
        s.meta.color = c.muted;
        s.listButtonHover = c.menuHover;
        s.stripeActive = c.accent;
        s.stripeInactive = nuvoWithAlpha(c.accent, 0.2);
        s.sheetSurface = c.surface;
        s.sheetBarrier = c.sheetBarrier;
        s.divider = c.outline;
        s.rowHover = c.menuHover;
        s.sheetTitle = theme.text(NuvoTextRole::TitleMedium);
        s.sheetTitle.color = c.text;
        s.sheetAction = theme.text(NuvoTextRole::LabelLarge);
        s.sheetAction.color = c.accent;
        s.rowTitle = theme.text(NuvoTextRole::BodyMedium);
        s.rowTitle.color = c.text;
        s.rowSubtitle = theme.text(NuvoTextRole::BodySmall);
        s.rowSubtitle.color = c.muted;
        s.rowIcon = c.muted;
        return s;
    }();
    return style;
}
