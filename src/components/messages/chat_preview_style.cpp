/*
 * Fills the fonts and colours of the message previews for one side of the chat. Fonts start from
 * the light theme's text roles, and colours depend on mine: whites of varying strength for the
 * dark bubble, dark and theme colours for the light one. The sizes are left at the defaults
 * declared with the struct.
 */
#include "components/messages/chat_preview_style.h"

#include "constants/theme/nuvo_theme.h"

namespace {

constexpr int kShareTitlePixels = 14;
constexpr int kShareSubtitlePixels = 12;
// These are ARGB with the alpha in the top byte, for example 0xCC = 204, and 204 / 255 is 80 %.
// They have to go through QColor::fromRgba, since the QColor(QRgb) constructor drops the alpha.
constexpr QRgb kPreviewWhite = 0xFFFFFFFF;
constexpr QRgb kPreviewWhite80 = 0xCCFFFFFF;
constexpr QRgb kPreviewWhite12 = 0x1FFFFFFF;
constexpr QRgb kPreviewDark = 0xFF1C1F1B;
constexpr QRgb kPreviewDark3_5 = 0x09000000;
constexpr QRgb kShareCardOnDark = 0x26FFFFFF;
constexpr QRgb kShareCardOnLight = 0xFFF3F6F4;
constexpr QRgb kShareHoverOnDark = 0x1AFFFFFF;
constexpr QRgb kShareHoverOnLight = 0x0F000000;

// Works on a copy of the role's font; pixels of 0 keeps the role's own size, while the weight is
// replaced in either case.
QFont previewFont(const NuvoTheme &theme, NuvoTextRole role, QFont::Weight weight, int pixels = 0)
{
    QFont font = theme.text(role).font;
    if (pixels > 0)
        font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

ChatPreviewStyle ChatPreviewStyle::forBubble(bool mine, const QColor &accent)
{
    const NuvoTheme theme = NuvoTheme::light();
    const NuvoColorTokens &colors = theme.colors();
    // The caller's accent colours only the bar and site name on others' bubbles. An invalid
    // colour, the default argument, falls back to the theme's accent, which the share card's focus
    // ring uses regardless.
    const QColor accentColor = accent.isValid() ? accent : colors.accent;
    ChatPreviewStyle style;
    style.siteFont = previewFont(theme, NuvoTextRole::BodySmall, QFont::DemiBold);
    style.webTitleFont = previewFont(theme, NuvoTextRole::BodyMedium, QFont::DemiBold);
    style.smallFont = previewFont(theme, NuvoTextRole::BodySmall, QFont::Normal);
    style.shareTitleFont = previewFont(theme, NuvoTextRole::BodyMedium, QFont::DemiBold, kShareTitlePixels);
    style.shareSubtitleFont = previewFont(theme, NuvoTextRole::BodySmall, QFont::Normal, kShareSubtitlePixels);
    style.shareFooterFont = previewFont(theme, NuvoTextRole::LabelSmall, QFont::Normal);
    style.webBackground = QColor::fromRgba(mine ? kPreviewWhite12 : kPreviewDark3_5);
    style.webBar = mine ? QColor::fromRgba(kPreviewWhite) : accentColor;
    style.webSite = style.webBar;
    style.webTitle = QColor::fromRgba(mine ? kPreviewWhite : kPreviewDark);
    style.webMuted = mine ? QColor::fromRgba(kPreviewWhite80) : colors.muted;
    style.shareBackground = QColor::fromRgba(mine ? kShareCardOnDark : kShareCardOnLight);
    style.shareHover = QColor::fromRgba(mine ? kShareHoverOnDark : kShareHoverOnLight);
    style.shareFocus = mine ? QColor::fromRgba(kPreviewWhite) : colors.accent;
    style.shareTitle = QColor::fromRgba(mine ? kPreviewWhite : kPreviewDark);
    style.shareSubtitle = mine ? QColor::fromRgba(kPreviewWhite80) : colors.muted;
    style.shareFooter = style.shareSubtitle;
    return style;
}
