/*
 * Fills the shared account style once from the light theme's colours and its medium body font, and
 * writes the style sheet for input fields from those values. Later calls to standard return the
 * same object, so a theme change does not reach it.
 */
#include "components/mine/mine_account_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

QString MineAccountStyle::fieldStyleSheet(const QString &widget, const QColor &outline, const QColor &focused) const
{
    // The order of the arg calls matters, as each fills the lowest markers left: the first takes
    // %1 to %3, the next two put in radius 10 and padding 14, and the last %6 and %7.
    return QStringLiteral("%1 { background: %2; border: 1px solid %3; border-radius: %4px; padding: %5px; %6 }"
                          "%1:focus { border-color: %7; }")
        .arg(widget, nuvoCssColor(warmField), nuvoCssColor(outline))
        .arg(fieldRadius)
        .arg(fieldPadding)
        .arg(body.styleSheet(), nuvoCssColor(focused));
}

const MineAccountStyle &MineAccountStyle::standard()
{
    static const MineAccountStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        MineAccountStyle s;
        s.ink = c.text;
        s.muted = c.muted;
        s.hairline = c.outline;
        s.accent = c.accent;
        s.danger = c.error;
        s.surface = c.surface;
        s.pageBackground = c.background;
        s.warmField = c.background;
        s.warmOutline = nuvoWithAlpha(c.muted, 0.35);
        s.avatarGround = c.accentPale;
        s.veil = nuvoWithAlpha(QColor(Qt::black), 0.3);
        s.sheetBarrier = c.sheetBarrier;
        s.sheetTitle = NuvoTextStyle::make(base, 18, 700, c.text);
        s.body = NuvoTextStyle::make(base, 14, 400, c.text, 1.45);
        s.caption = NuvoTextStyle::make(base, 13, 400, c.muted, 1.45);
        s.sectionLabel = NuvoTextStyle::make(base, 13, 500, c.muted);
        s.rowTitle = NuvoTextStyle::make(base, 15, 700, c.text);
        s.counter = NuvoTextStyle::make(base, 12, 400, c.muted);
        s.error = NuvoTextStyle::make(base, 13, 400, c.error);
        // The wheel texts shrink and fade with distance, from 17 bold to 14 at 0.44 and 13 at 0.25
        // opacity.
        s.wheelSelected = NuvoTextStyle::make(base, 17, 700, c.accent);
        s.wheelNear = NuvoTextStyle::make(base, 14, 400, nuvoWithAlpha(c.text, 0.44));
        s.wheelFar = NuvoTextStyle::make(base, 13, 400, nuvoWithAlpha(c.text, 0.25));
        return s;
    }();
    return style;
}
