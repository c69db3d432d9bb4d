/*
 * Fills the colours and text styles of the conversation frame from the light theme and returns one
 * shared constant object. Sizes and margins are not touched here and keep the defaults of the
 * struct.
 */
#include "components/messages/conversation_frame_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

const ConversationFrameStyle &ConversationFrameStyle::standard()
{
    // The lambda runs once, on the first call, and the language makes that initialisation
    // thread-safe. The theme is not read again, so the values stay fixed while the program runs.
    static const ConversationFrameStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        ConversationFrameStyle s;
        s.headerBackground = c.surface;
        s.headerIcon = c.text;
        s.headerDivider = c.outline;
        s.headerTitle = NuvoTextStyle::make(base, 17, 600, c.text);
        s.headerStatus = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.noticeBackground = c.accentPale;
        s.noticeIcon = c.accent;
        s.noticeText = NuvoTextStyle::make(base, 13, 400, c.text);
        // The strip's tint derives from the same warning colour as its text, with an alpha of
        // 0.12.
        s.restrictionBackground = nuvoWithAlpha(c.warning, 0.12);
        s.restrictionText = NuvoTextStyle::make(base, 13, 600, c.warning);
        s.slowSendText = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.errorIcon = c.faint;
        s.errorText = NuvoTextStyle::make(base, 14, 400, c.muted);
        s.spinner = c.accent;
        s.historyText = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.newMessagesBackground = c.accentPale;
        s.newMessagesText = NuvoTextStyle::make(base, 13, 600, c.accent);
        s.pageBackground = c.background;
        return s;
    }();
    return style;
}
