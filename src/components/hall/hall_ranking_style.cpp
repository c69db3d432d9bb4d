/*
 * Builds the one set of colours and text styles that the ranked cards and their page are drawn
 * with, taken from the light theme's tokens. The text styles share the font of the theme's medium
 * body text and differ in size, weight and colour, while plain sizes keep the defaults of the
 * struct. rankColor() stands apart with fixed colours.
 */
#include "components/hall/hall_ranking_style.h"

#include "constants/theme/nuvo_theme.h"

QColor HallRankingStyle::rankColor(int rank)
{
    switch (rank) {
    case 1:
        return QColor(0xD9, 0x77, 0x06);
    case 2:
        return QColor(0x60, 0x75, 0x82);
    case 3:
        return QColor(0xAD, 0x64, 0x2E);
    default:
        return QColor(0x6C, 0x72, 0x6E);
    }
}

const HallRankingStyle &HallRankingStyle::standard()
{
    // The lambda runs once, on the first call, and later calls return the same object, so these
    // looks do not follow a theme change at run time.
    static const HallRankingStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        HallRankingStyle s;
        s.pageBackground = c.background;
        s.cardBackground = c.surface;
        s.cardBorder = c.outline;
        s.medalRank = NuvoTextStyle::make(base, 20, 700, c.text);
        s.plainRank = NuvoTextStyle::make(base, 16, 400, c.text);
        s.avatarPlaceholder = c.accentPale;
        s.avatarGlyph = c.accent;
        s.name = NuvoTextStyle::make(base, 15, 600, c.text);
        s.tag = NuvoTextStyle::make(base, 11, 500, c.accent);
        s.tagBackground = c.accentPale;
        s.loginLabel = NuvoTextStyle::make(base, 12, 500, c.accent);
        s.metricCount = NuvoTextStyle::make(base, 16, 600, c.text);
        s.metricHighlight = c.accent;
        s.metricLabel = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.intro = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.activity = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.postLink = NuvoTextStyle::make(base, 12, 500, c.accent);
        s.followFill = c.accent;
        s.followText = c.onAccent;
        s.followingBorder = c.outline;
        s.followingText = c.muted;
        // The label's own colour equals followText; the other button state has its colour in
        // followingText.
        s.followLabel = NuvoTextStyle::make(base, 13, 500, c.onAccent);
        s.quickSelected = c.accent;
        s.quickSelectedText = c.onAccent;
        s.quickIdle = c.outline;
        s.quickIdleText = c.muted;
        s.notice = NuvoTextStyle::make(base, 12, 400, c.muted);
        return s;
    }();
    return style;
}
