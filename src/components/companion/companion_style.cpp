#include "components/companion/companion_style.h"

#include "constants/theme/nuvo_color_tokens.h"
#include "constants/theme/nuvo_theme.h"

namespace {

QColor companionStyleAlpha(QRgb rgb, qreal opacity)
{
    QColor color = QColor::fromRgba(rgb);
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

const CompanionStyle &CompanionStyle::standard()
{
    static const CompanionStyle style = [] {
        using namespace NuvoPrimitiveColors;
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        CompanionStyle s;
        s.skyTop = QColor::fromRgba(kPaleGreen);
        s.skyBottom = QColor::fromRgba(kWarmLightGrey);
        s.sun = companionStyleAlpha(kWhite, 0.75);
        s.hills[0] = companionStyleAlpha(kSage, 0.30);
        s.hills[1] = companionStyleAlpha(kSage, 0.55);
        s.hills[2] = companionStyleAlpha(kDeepGreen, 0.75);
        s.tower = QColor::fromRgba(kWarmOffWhite);
        s.roof = QColor::fromRgba(kAmber).darker(170);
        s.path = companionStyleAlpha(kAmber, 0.28);
        s.surfaceBorder = c.outline;
        s.surface = c.surface;
        s.tintedSurface = QColor::fromRgba(kPaleGreen);
        s.entryTitle = NuvoTextStyle::make(base, 15, 500, c.text);
        s.entrySubtitle = theme.text(NuvoTextRole::BodySmall);
        s.entrySubtitle.color = c.muted;
        s.noticeTitle = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.icon = c.accent;
        s.shortcutAmber = QColor::fromRgba(kAmber);
        // The order-group and benefit marks only; no other view uses these hues.
        s.shortcutBlue = QColor::fromRgb(0x25, 0x63, 0xEB);
        s.shortcutPurple = QColor::fromRgb(0x7C, 0x3A, 0xED);
        s.tilePink = QColor::fromRgb(0xDB, 0x27, 0x77);
        s.accent = c.accent;
        s.amber = QColor::fromRgba(kAmber);
        s.grey = QColor::fromRgba(kWarmLightGrey).darker(108);
        s.badgeText = NuvoTextStyle::make(base, 12, 500, c.accent);
        s.sectionTitle = theme.text(NuvoTextRole::TitleMedium);
        s.stepText = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.pageBackground = c.background;
        s.bannerFill = QColor::fromRgba(kPaleGreen);
        s.bannerText = NuvoTextStyle::make(base, 13, 400, c.text);
        s.failureText = NuvoTextStyle::make(base, 14, 400, c.muted);
        s.cardTitle = NuvoTextStyle::make(base, 15, 700, c.text);
        s.cardLine = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.cardName = NuvoTextStyle::make(base, 14, 500, c.text);
        s.cardAmount = NuvoTextStyle::make(base, 15, 700, c.accent);
        s.cardButton = NuvoTextStyle::make(base, 13, 500, c.accent).font;
        s.friendRowBorder = c.outline;
        s.friendMutedText = c.hint;
        s.friendMarkRing = c.hint;
        s.friendName = NuvoTextStyle::make(base, 14, 500, c.text);
        s.friendNumber = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.friendInitial = NuvoTextStyle::make(base, 16, 600, c.accent).font;
        return s;
    }();
    return style;
}
