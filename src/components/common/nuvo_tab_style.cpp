/*
 * Supplies the tab colours and label font, taken from the light theme once on the first standard()
 * call and shared from then on, and blends label colours.
 */
#include "components/common/nuvo_tab_style.h"

#include "constants/theme/nuvo_theme.h"

#include <algorithm>

QColor NuvoTabStyle::labelColor(qreal emphasis) const
{
    const qreal e = std::clamp<qreal>(emphasis, 0, 1);
    // Linear per channel, alpha included: from 0.4 to 0.8 at emphasis 0.25 gives 0.5.
    auto mix = [e](float a, float b) { return a + (b - a) * float(e); };
    return QColor::fromRgbF(mix(unselected.redF(), selected.redF()), mix(unselected.greenF(), selected.greenF()),
        mix(unselected.blueF(), selected.blueF()), mix(unselected.alphaF(), selected.alphaF()));
}

const NuvoTabStyle &NuvoTabStyle::standard()
{
    static const NuvoTabStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        NuvoTabStyle s;
        s.selected = c.accent;
        s.unselected = c.muted;
        s.barBackground = c.surface;
        s.barBorder = c.outline;
        s.moreFade = c.surface;
        s.moreChevron = c.muted;
        s.labelFont = theme.text(NuvoTextRole::LabelMedium).font;
        // Must follow the font copy above, which would overwrite the weight.
        s.labelFont.setWeight(QFont::Weight(s.labelWeight));
        return s;
    }();
    return style;
}
