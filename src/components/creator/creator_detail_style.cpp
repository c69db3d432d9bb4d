/*
 * Builds the shared look of the creator page from the light theme and a few primitive colours.
 * Sizes keep the defaults of the struct; colours and text styles are filled in here, and callers
 * read the one finished instance.
 */
#include "components/creator/creator_detail_style.h"

#include "constants/theme/nuvo_color_tokens.h"
#include "constants/theme/nuvo_theme.h"

namespace {

// Replaces whatever alpha rgb carries instead of multiplying it: opacity 0.20 gives an alpha of 51
// out of 255.
QColor creatorDetailAlpha(QRgb rgb, qreal opacity)
{
    QColor color = QColor::fromRgba(rgb);
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

const CreatorDetailStyle &CreatorDetailStyle::standard()
{
    // Built on the first call and kept until the program ends, so references to it stay valid and
    // later calls cost no theme lookups.
    static const CreatorDetailStyle style = [] {
        using namespace NuvoPrimitiveColors;
        const NuvoTheme theme = NuvoTheme::light();
        // Refers into the local theme, so values must be copied into s before the lambda returns.
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        CreatorDetailStyle s;
        s.coverLight = QColor::fromRgba(kPaleGreen);
        s.coverSand = QColor::fromRgba(kWarmLightGrey);
        s.coverDark = QColor::fromRgba(kDeepGreen);
        s.shadeTop = creatorDetailAlpha(kBlack, 0.20);
        s.shadeBottom = creatorDetailAlpha(kBlack, 0.16);
        s.roundButtonFill = creatorDetailAlpha(kBlack, 0.22);
        s.onCover = QColor::fromRgba(kWhite);
        s.verified = c.warning;
        s.card = c.surface;
        s.cardBorder = c.outline;
        s.accent = c.accent;
        s.accentPale = c.accentPale;
        s.background = c.background;
        s.muted = c.muted;
        s.placeholder = c.accentPale;
        s.name = NuvoTextStyle::make(base, 20, 700, c.text);
        s.body = NuvoTextStyle::make(base, 14, 400, c.text);
        s.small = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.stat = NuvoTextStyle::make(base, 14, 600, c.text);
        s.pill = NuvoTextStyle::make(base, 12, 700, c.onAccent);
        s.cardTitle = NuvoTextStyle::make(base, 15, 600, c.text);
        s.empty = NuvoTextStyle::make(base, 13, 400, c.muted);
        return s;
    }();
    return style;
}
