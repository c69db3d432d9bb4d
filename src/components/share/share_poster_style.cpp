/*
 * Supplies the fixed look of a share poster in two independent parts: a set of colours and texts
 * picked by the target's type and built afresh on each call, and one shared style with the brand,
 * text and page colours. The shared style reads its colours from the light theme, whatever theme
 * the app shows. Either part can be asked for first, as they hold no common state.
 */
#include "components/share/share_poster_style.h"

#include "constants/theme/nuvo_theme.h"

namespace {

// The poster's own palette: it is an image that leaves the app, so it keeps these colours in every theme.
constexpr QRgb kPosterCreatorAccent = 0xFF8A5638;
constexpr QRgb kPosterCreatorBackgroundStart = 0xFFFFF6E9;
constexpr QRgb kPosterCreatorBackgroundEnd = 0xFFEAD9C8;
constexpr QRgb kPosterCreatorPictureStart = 0xFFD7AA78;
constexpr QRgb kPosterCreatorPictureEnd = 0xFF87553C;
constexpr QRgb kPosterCreatorBase = 0xFFF4EFE8;
constexpr QRgb kPosterCommunityAccent = 0xFF256A68;
constexpr QRgb kPosterCommunityBackgroundStart = 0xFFF1FAF8;
constexpr QRgb kPosterCommunityBackgroundEnd = 0xFFCFE4DF;
constexpr QRgb kPosterCommunityPictureStart = 0xFF78ADA8;
constexpr QRgb kPosterCommunityPictureEnd = 0xFF285F60;
constexpr QRgb kPosterCommunityBase = 0xFFEEF4F3;
constexpr QRgb kPosterPostAccent = 0xFF315F49;
constexpr QRgb kPosterPostBackgroundStart = 0xFFF7F3E8;
constexpr QRgb kPosterPostBackgroundEnd = 0xFFE4EEE3;
constexpr QRgb kPosterPostPictureStart = 0xFF90B59D;
constexpr QRgb kPosterPostPictureEnd = 0xFFE8DAB6;
constexpr QRgb kPosterPostBase = 0xFFF8F5EC;

} // namespace

// The braces fill the struct by position, so the values must keep the order of its fields. Six
// colours stand side by side, and swapping two of them would still compile.
SharePosterTheme SharePosterTheme::forType(const QString &targetType)
{
    if (targetType == QStringLiteral("creator"))
        return { QStringLiteral("CREATOR · 创作者名片"), QColor(kPosterCreatorAccent),
            QColor(kPosterCreatorBackgroundStart), QColor(kPosterCreatorBackgroundEnd),
            QColor(kPosterCreatorPictureStart), QColor(kPosterCreatorPictureEnd), QColor(kPosterCreatorBase),
            QStringLiteral("创作者") };
    if (targetType == QStringLiteral("community"))
        return { QStringLiteral("COMMUNITY · 社区邀请"), QColor(kPosterCommunityAccent),
            QColor(kPosterCommunityBackgroundStart), QColor(kPosterCommunityBackgroundEnd),
            QColor(kPosterCommunityPictureStart), QColor(kPosterCommunityPictureEnd), QColor(kPosterCommunityBase),
            QStringLiteral("社区") };
    // The fallback and not a test for a name: an empty type ends here, and so does "Creator",
    // because the comparisons above are exact and case-sensitive.
    return { QStringLiteral("POST · 动态分享"), QColor(kPosterPostAccent), QColor(kPosterPostBackgroundStart),
        QColor(kPosterPostBackgroundEnd), QColor(kPosterPostPictureStart), QColor(kPosterPostPictureEnd),
        QColor(kPosterPostBase), QStringLiteral("一条动态") };
}

// Built on the first call and kept until the program ends, so callers may hold the reference. Only
// colours are set here; sizes, radii and ratios keep the defaults of the struct.
const SharePosterStyle &SharePosterStyle::standard()
{
    static const SharePosterStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        SharePosterStyle s;
        s.brand = c.accent;
        s.onBrand = c.onAccent;
        s.qrSurface = c.surface;
        s.qrInk = c.text;
        s.authorText = c.text;
        s.summaryText = c.muted;
        s.scanHint = c.muted;
        s.onPicture = c.onAccent;
        s.pageBackground = c.background;
        s.panel = c.surface;
        s.statusText = c.muted;
        return s;
    }();
    return style;
}
