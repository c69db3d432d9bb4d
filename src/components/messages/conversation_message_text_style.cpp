/*
 * Builds the two looks of message text, one for the user's own bubbles and one for others', from
 * the light theme's body font and the fixed colours below. forBubble() makes each look once and
 * then returns copies, so a caller may change its own without touching the shared one.
 * lineSpacing() works from the font's pixel size, so a font change also moves the baselines.
 */
#include "components/messages/conversation_message_text_style.h"

#include "constants/theme/nuvo_theme.h"

namespace {

constexpr int kMessageTextPixelSize = 14;
constexpr qreal kMessageTextLineHeight = 1.4;
constexpr QRgb kMessageTextOnLight = 0xFF1C1F1B;
constexpr QRgb kMessageTextOnDark = 0xFFFFFFFF;
constexpr QRgb kMessageLinkOnLight = 0xFF2C8FA3;
constexpr QRgb kMessageMentionOnLight = 0xFF1677A8;
constexpr QRgb kMessageMentionOnDark = 0xFFE3FFF5;
constexpr QRgb kSelfMentionOnLight = 0x3326A269; // translucent green
constexpr QRgb kSelfMentionOnDark = 0x40FFFFFF; // translucent white
// Focus and pressed share one colour and differ in alpha, pressed being the denser: about 15%
// against 25% on light, 20% against 30% on dark.
constexpr QRgb kLinkFocusOnLight = 0x262C8FA3;
constexpr QRgb kLinkFocusOnDark = 0x33FFFFFF;
constexpr QRgb kLinkPressedOnLight = 0x402C8FA3;
constexpr QRgb kLinkPressedOnDark = 0x4DFFFFFF;

ConversationMessageTextStyle messageTextStyleFor(bool mine)
{
    const NuvoTheme theme = NuvoTheme::light();
    ConversationMessageTextStyle style;
    style.font = theme.text(NuvoTextRole::BodyMedium).font;
    style.font.setPixelSize(kMessageTextPixelSize);
    style.font.setWeight(QFont::Normal);
    // Copied after size and weight are set, so the two fonts differ in weight alone.
    style.mentionFont = style.font;
    style.mentionFont.setWeight(QFont::DemiBold);
    style.lineHeight = kMessageTextLineHeight;
    style.text = QColor::fromRgba(mine ? kMessageTextOnDark : kMessageTextOnLight);
    style.link = QColor::fromRgba(mine ? kMessageTextOnDark : kMessageLinkOnLight);
    style.mention = QColor::fromRgba(mine ? kMessageMentionOnDark : kMessageMentionOnLight);
    // fromRgba() keeps the alpha byte; building a QColor straight from the QRgb would ignore it
    // and paint an opaque block.
    style.selfMentionHighlight = QColor::fromRgba(mine ? kSelfMentionOnDark : kSelfMentionOnLight);
    style.linkFocusBackground = QColor::fromRgba(mine ? kLinkFocusOnDark : kLinkFocusOnLight);
    style.linkPressedBackground = QColor::fromRgba(mine ? kLinkPressedOnDark : kLinkPressedOnLight);
    return style;
}

} // namespace

ConversationMessageTextStyle ConversationMessageTextStyle::forBubble(bool mine)
{
    // Every laid-out message text asks for one of the two: the theme is built once, not per row.
    static const ConversationMessageTextStyle kMine = messageTextStyleFor(true);
    static const ConversationMessageTextStyle kOthers = messageTextStyleFor(false);
    return mine ? kMine : kOthers;
}

qreal ConversationMessageTextStyle::lineSpacing() const
{
    // pixelSize() is -1 for a font sized in points, so 14 stands in. With the defaults the result
    // is 14 * 1.4 = 19.6.
    const int pixelSize = font.pixelSize() > 0 ? font.pixelSize() : kMessageTextPixelSize;
    return pixelSize * lineHeight;
}
