/*
 * Fills one shared set of colours and text styles from the light theme and MineStyle. standard()
 * builds it on the first call and hands out the same const object afterwards; metrics keep their
 * defaults from the struct.
 */
#include "components/mine/creator_application_style.h"

#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_theme.h"

const CreatorApplicationStyle &CreatorApplicationStyle::standard()
{
    // A function-local static is initialised once, even when threads race for the first call, so
    // the returned reference stays valid while the program runs.
    static const CreatorApplicationStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const MineStyle &mine = MineStyle::standard();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        CreatorApplicationStyle s;
        s.pageBackground = mine.pageBackground;
        s.surface = mine.surface;
        s.outline = c.outline;
        s.brand = c.accent;
        s.onBrand = c.onAccent;
        s.onBrandSoft = c.onAccent;
        // The soft colour must be finished before heroSubtitle is made from it below; the text
        // styles need their colours set first.
        s.onBrandSoft.setAlphaF(0.82);
        s.rejected = c.error;
        s.pending = c.warning;
        s.muted = c.muted;
        s.benefitTint = c.accentPale;
        s.heroTitle = NuvoTextStyle::make(base, 20, 700, s.onBrand);
        s.heroSubtitle = NuvoTextStyle::make(base, 12, 400, s.onBrandSoft, 1.4);
        s.heading = NuvoTextStyle::make(base, 16, 700, c.text);
        s.cardTitle = NuvoTextStyle::make(base, 15, 600, c.text);
        s.body = NuvoTextStyle::make(base, 14, 400, c.text, 1.5);
        s.note = NuvoTextStyle::make(base, 12, 400, c.muted, 1.4);
        s.benefitTitle = NuvoTextStyle::make(base, 14, 600, c.text);
        s.benefitSubtitle = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.addLabel = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.rulesTitle = NuvoTextStyle::make(base, 16, 700, c.text);
        return s;
    }();
    return style;
}
