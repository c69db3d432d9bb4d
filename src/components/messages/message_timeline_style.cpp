/*
 * Builds the one shared set of colours and text styles the conversation timeline is drawn with.
 * The colours come from the light theme, except for fixed ones that mark owners and admins, and
 * translucent fills are theme colours with a lower alpha. The pixel metrics keep the defaults
 * given in the struct. The set is made on the first call and handed out by constant reference.
 */
#include "components/messages/message_timeline_style.h"

#include "constants/theme/nuvo_theme.h"

namespace {

QColor timelineWithAlpha(QColor color, qreal alpha)
{
    // The colour came in by value, so the theme's own token keeps its alpha.
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

const MessageTimelineStyle &MessageTimelineStyle::standard()
{
    // Initialised once, on the first call; values read from the theme here stay fixed for the rest
    // of the run.
    static const MessageTimelineStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        MessageTimelineStyle s;
        s.mineBubble = c.accent; // #1E5E44
        s.ownerTint = QColor(0xFF, 0xFB, 0xEC);
        s.ownerBorder = QColor(0xF9, 0xEB, 0xAD);
        s.adminTint = QColor(0xF0, 0xF6, 0xFE);
        s.adminBorder = QColor(0xDE, 0xE9, 0xFC);
        s.memberTint = c.surface;
        s.memberBorder = c.outline; // #EBEAE6
        s.ownerAccent = QColor(0xCC, 0x7C, 0x2E);
        s.adminAccent = QColor(0x37, 0x61, 0xE2);
        s.memberAccent = c.accent;
        s.memberBadgeText = c.muted; // #6C726E
        s.ownerName = QColor(0xEA, 0x42, 0x3B);
        // At 16 percent opacity the bubble's fill shows through the reply box.
        s.replyMineFill = timelineWithAlpha(c.onAccent, 0.16);
        s.replyMineBar = timelineWithAlpha(c.onAccent, 0.7);
        s.replyMemberFill = c.background;
        s.imageFill = c.accentPale;
        s.avatarFill = c.accentPale;
        s.avatarIcon = c.accent;
        s.faintBox = timelineWithAlpha(c.text, 0.06);
        s.mineText = c.onAccent;
        s.otherText = c.text; // #1C1F1B
        s.muted = c.muted;
        s.warning = c.error; // #EF4444
        s.readText = c.accent;
        s.waveMine = timelineWithAlpha(c.onAccent, 0.7);
        s.progressTrack = c.outline;
        s.progressBar = c.accent;
        s.pressOverlay = timelineWithAlpha(c.text, 0.08);
        s.emptyText = c.muted;
        s.smallLabel = NuvoTextStyle::make(base, 11, 400, c.muted, 1.4);
        s.badge = NuvoTextStyle::make(base, 10, 700, c.muted);
        s.replyName = NuvoTextStyle::make(base, 11, 700, c.text);
        s.fileName = NuvoTextStyle::make(base, 14, 700, c.text);
        s.revoking = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.empty = NuvoTextStyle::make(base, 14, 400, c.muted);
        return s;
    }();
    return style;
}
