/*
 * Fills the one shared set of composer looks from the light theme's colours and body font. Sizes,
 * paddings and radii are not touched here: they keep the defaults given in the struct.
 */
#include "components/messages/conversation_composer_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QFontDatabase>

const ConversationComposerStyle &ConversationComposerStyle::standard()
{
    // Built on the first call and shared read-only by later ones, so the values stay fixed for the
    // life of the process. The font database is read on the way, so the first call has to come
    // after the QGuiApplication exists.
    static const ConversationComposerStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        // One base font underlies all the text styles below, which pass their own size, weight and
        // colour along with it.
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        ConversationComposerStyle s;
        s.background = c.surface;
        s.topBorder = c.outline;
        s.inputBackground = c.background;
        s.inputBorder = c.outline;
        // Tints of the accent and danger colours are derived with an alpha here, so they follow
        // the theme's tokens instead of being separate colours.
        s.inputFocusBorder = nuvoWithAlpha(c.accent, 0.5);
        s.input = NuvoTextStyle::make(base, 15, 400, c.text);
        s.inputHint = c.hint;
        s.icon = c.muted;
        s.iconDisabled = c.mutedDisabled;
        s.sendButtonBackground = c.accent;
        s.sendButtonDisabled = c.accentDisabled;
        s.sendButtonLabel = NuvoTextStyle::make(base, 14, 600, c.onAccent);
        s.voiceStatus = NuvoTextStyle::make(base, 13, 700, c.accent);
        s.voiceStatusBackground = c.accentPale;
        s.voiceWarning = c.danger;
        s.voiceWarningBackground = nuvoWithAlpha(c.danger, 0.1);
        s.replyBackground = c.background;
        s.replyAccent = c.accent;
        s.replyTitle = NuvoTextStyle::make(base, 12, 600, c.muted);
        s.replyText = NuvoTextStyle::make(base, 13, 400, c.text);
        s.thumbnailTint = c.accentPale;
        s.draftName = NuvoTextStyle::make(base, 14, 500, c.text);
        s.draftSize = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.draftBackground = c.background;
        s.attachmentActionLabel = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.dropOverlay = nuvoWithAlpha(c.accent, 0.08);
        s.dropBorder = c.accent;
        s.dropText = NuvoTextStyle::make(base, 15, 700, c.accent);
        s.emojiHeader = NuvoTextStyle::make(base, 13, 500, c.muted);
        s.emojiHover = c.menuHover;
        // The text font often has monochrome emoticons of its own, so emoji name the colour font explicitly.
        const QStringList installed = QFontDatabase::families();
        // The order is the preference and the first installed family wins: with both Segoe UI
        // Emoji and Twemoji present, Segoe UI Emoji is taken. With none of them emojiFamily stays
        // empty, and the emoji panel then keeps its own font family.
        for (const QString &family : { QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji"),
                 QStringLiteral("Apple Color Emoji"), QStringLiteral("Twemoji") }) {
            if (installed.contains(family)) {
                s.emojiFamily = family;
                break;
            }
        }
        s.mentionShadow = c.menuShadow;
        s.mentionSurface = c.surface;
        s.mentionDivider = c.outline;
        s.mentionHover = c.menuHover;
        s.mentionName = NuvoTextStyle::make(base, 14, 500, c.text);
        s.mentionRole = NuvoTextStyle::make(base, 11, 500, c.accent);
        s.mentionStatus = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.mentionHighlightText = c.accent;
        s.mentionHighlightBackground = nuvoWithAlpha(c.accent, 0.1);
        return s;
    }();
    return style;
}
