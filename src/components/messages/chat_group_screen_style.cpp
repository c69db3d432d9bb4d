/*
 * Derives the colours and text styles of the group screens from the light theme and hands out one
 * shared, constant instance. Callers hold references to it, so it has to live until the program
 * ends.
 */
#include "components/messages/chat_group_screen_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

const ChatGroupScreenStyle &ChatGroupScreenStyle::standard()
{
    // Built by the lambda on the first call only, and C++ makes that thread-safe. Fonts are
    // created here, so a QGuiApplication must exist before that first call.
    static const ChatGroupScreenStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        // Each text style below starts from this one font, so another family chosen here reaches
        // them all.
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        ChatGroupScreenStyle s;
        s.pageBackground = c.background;
        s.card = c.surface;
        s.ink = c.text;
        s.muted = c.muted;
        s.divider = c.outline;
        s.accent = c.accent;
        s.accentPale = c.accentPale;
        s.badge = c.accent;
        s.onBadge = c.onAccent;
        s.sheetBarrier = c.sheetBarrier;
        s.groupName = NuvoTextStyle::make(base, 18, 700, c.text);
        s.cardTitle = NuvoTextStyle::make(base, 16, 600, c.text);
        s.sectionLabel = NuvoTextStyle::make(base, 16, 800, c.text);
        s.body = NuvoTextStyle::make(base, 14, 400, c.text, 1.4);
        s.mutedText = NuvoTextStyle::make(base, 13, 400, c.muted, 1.4);
        s.memberName = NuvoTextStyle::make(base, 15, 600, c.text);
        s.memberMeta = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.badgeText = NuvoTextStyle::make(base, 11, 600, c.onAccent);
        s.initial = NuvoTextStyle::make(base, 16, 600, c.accent);
        s.hint = NuvoTextStyle::make(base, 13, 400, c.muted, 1.4);
        s.smallButton = NuvoTextStyle::make(base, 13, 500, c.text);
        // Sizes and gaps are not assigned above, so they keep the values the struct itself
        // declares.
        return s;
    }();
    return style;
}
