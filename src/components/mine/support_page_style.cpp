/*
 * Fills the one shared set of colours and text styles for the support pages, taking page, surface
 * and hairline colours from MineStyle and the rest from the light theme's tokens. Fields not
 * assigned here, such as sizes and gaps, keep the defaults of the header.
 */
#include "components/mine/support_page_style.h"

#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QFontDatabase>

const SupportPageStyle &SupportPageStyle::standard()
{
    // Built on the first call and kept for the life of the process; every caller gets the same
    // object, and later theme changes do not reach it.
    static const SupportPageStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const MineStyle &mine = MineStyle::standard();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        SupportPageStyle s;
        s.pageBackground = mine.pageBackground;
        s.surface = mine.surface;
        s.hairline = mine.hairline;
        s.accent = c.accent;
        s.muted = c.muted;
        s.tintedBox = c.accentPale;
        s.deleteBadge = c.toastBackground;
        s.onDeleteBadge = c.onAccent;
        s.sectionLabel = NuvoTextStyle::make(base, 14, 500, c.muted);
        s.fieldText = NuvoTextStyle::make(base, 14, 400, c.text);
        s.body = NuvoTextStyle::make(base, 14, 400, c.text, 1.5);
        s.note = NuvoTextStyle::make(base, 12, 400, c.muted, 1.4);
        s.caption = NuvoTextStyle::make(base, 13, 500, c.text);
        s.tileLabel = NuvoTextStyle::make(base, 12, 400, c.accent);
        s.faqQuestion = NuvoTextStyle::make(base, 14, 500, c.text);
        s.faqAnswer = NuvoTextStyle::make(base, 13, 400, c.muted, 1.5);
        s.panelTitle = NuvoTextStyle::make(base, 14, 600, c.text);
        // The platform's fixed-width font keeps columns in the diagnostics text aligned.
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        s.diagnosticsText = NuvoTextStyle::make(fixed, 12, 400, c.text, 1.4);
        return s;
    }();
    return style;
}
