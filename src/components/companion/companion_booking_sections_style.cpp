/*
 * Builds the booking blocks' text styles and colours from the light theme on the first call, then
 * returns that same object each time. Because it is never rebuilt, a later change of theme does
 * not reach it.
 */
#include "components/companion/companion_booking_sections_style.h"

#include "constants/theme/nuvo_color_tokens.h"
#include "constants/theme/nuvo_theme.h"

const CompanionBookingSectionsStyle &CompanionBookingSectionsStyle::standard()
{
    static const CompanionBookingSectionsStyle style = [] {
        using namespace NuvoPrimitiveColors;
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        // Only the font is borrowed from this role; each style made from it passes its own size,
        // weight and colour, such as 14 and 400 for body.
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        CompanionBookingSectionsStyle s;
        s.stateTitle = NuvoTextStyle::make(base, 18, 700, c.accent);
        s.title = theme.text(NuvoTextRole::TitleMedium);
        s.nameTitle = NuvoTextStyle::make(base, 18, 700, c.text);
        s.body = NuvoTextStyle::make(base, 14, 400, c.text);
        s.small = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.muted = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.amber = NuvoTextStyle::make(base, 13, 500, QColor::fromRgba(kAmber));
        s.emphasisedAmount = NuvoTextStyle::make(base, 22, 700, c.accent);
        s.accent = c.accent;
        s.amberIcon = QColor::fromRgba(kAmber);
        s.tint = QColor::fromRgba(kPaleGreen);
        return s;
    }();
    return style;
}
