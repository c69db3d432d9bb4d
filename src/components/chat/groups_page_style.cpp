/*
 * Builds the one shared set of colours and text styles for the groups tab, its search sheet and
 * the scan page. Surfaces with fixed tones come from the primitive palette and the rest from the
 * light theme's tokens, while the metrics keep their defaults from the struct.
 */
#include "components/chat/groups_page_style.h"

#include "constants/theme/nuvo_color_tokens.h"
#include "constants/theme/nuvo_theme.h"

const GroupsPageStyle &GroupsPageStyle::standard()
{
    // Built on the first call and kept until exit, so callers may hold the reference.
    static const GroupsPageStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        GroupsPageStyle s;
        s.header = QColor::fromRgba(NuvoPrimitiveColors::kWhite);
        s.content = QColor::fromRgba(NuvoPrimitiveColors::kWarmOffWhite);
        s.icon = c.text;
        s.fieldFill = QColor::fromRgba(NuvoPrimitiveColors::kWarmPaleGrey);
        s.border = c.outline;
        s.searchText = NuvoTextStyle::make(base, 14, 400, c.text);
        s.sheetSurface = c.surface;
        s.sheetBarrier = c.sheetBarrier;
        s.sheetTitle = NuvoTextStyle::make(base, 17, 700, c.text);
        s.explanation = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.message = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.resultName = NuvoTextStyle::make(base, 15, 600, c.text);
        s.resultSubtitle = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.scanText = NuvoTextStyle::make(base, 15, 400, c.muted);
        return s;
    }();
    return style;
}
