/*
 * Builds the message menu's colours and label font from the light theme once, on the first call,
 * and returns that same object afterwards.
 */
#include "components/messages/conversation_message_action_style.h"

#include "constants/theme/nuvo_theme.h"

const ConversationMessageActionStyle &ConversationMessageActionStyle::standard()
{
    static const ConversationMessageActionStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        ConversationMessageActionStyle s;
        s.panel = c.toastBackground;
        s.shadow = c.menuShadow;
        s.foreground = c.onAccent;
        s.cellHover = c.onAccent;
        // Fades this copy alone; the foreground keeps the token's own alpha.
        s.cellHover.setAlphaF(0.12f);
        s.label = theme.text(NuvoTextRole::LabelSmall);
        s.label.font.setPixelSize(10);
        s.label.color = c.onAccent;
        return s;
    }();
    return style;
}
