/*
 * Turns the light theme into the single shared set of looks for the mine tab, its settings views
 * and the account screens. On first use standard() fills the palette, then the settings, home and
 * account groups, in an order that matters because later groups copy text styles from earlier
 * ones. The two style sheet builders read the filled fields of their own group and return text for
 * Qt widgets.
 */
#include "components/mine/mine_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

QString MineStyle::Settings::tooltipStyleSheet() const
{
    // Markers are filled lowest number first, so the order of the arg() calls must follow %1 to
    // %4. The colours are written as #rrggbb, without alpha.
    return QStringLiteral("QToolTip { background-color: %1; color: %2; border: none; border-radius: %3px; "
                          "padding: 6px 10px; font-size: %4px; }")
        .arg(tooltipBackground.name(), tooltip.color.name())
        .arg(tooltipRadius)
        .arg(tooltip.pixelSize());
}

QString MineStyle::Account::fieldStyleSheet(const QString &widget, const QColor &outline, const QColor &focused) const
{
    // The widget argument is the selector and fills both places marked %1. The first call fills %1
    // to %3, the next two put in the radius (10) and padding (14), and the last fills %6 and %7,
    // so reordering the calls would put values in the wrong properties. The focus rule changes the
    // border colour alone, so the field keeps its size when it gains focus.
    return QStringLiteral("%1 { background: %2; border: 1px solid %3; border-radius: %4px; padding: %5px; %6 }"
                          "%1:focus { border-color: %7; }")
        .arg(widget, nuvoCssColor(warmField), nuvoCssColor(outline))
        .arg(fieldRadius)
        .arg(fieldPadding)
        .arg(body.styleSheet(), nuvoCssColor(focused));
}

const MineStyle &MineStyle::standard()
{
    // Built once on the first call, with thread-safe initialisation, and shared by reference
    // afterwards; a later theme change would not reach it.
    static const MineStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        // Sizes and gaps come from the header's defaults; this function sets colours and text
        // styles.
        MineStyle s;
        s.ink = c.text;
        s.muted = c.muted;
        s.faint = c.faint;
        s.hairline = c.outline;
        s.brand = c.accent;
        s.danger = c.error;
        s.surface = c.surface;
        s.pageBackground = c.background;
        s.pressHighlight = nuvoWithAlpha(c.text, 0.06);
        s.sheetBarrier = c.sheetBarrier;

        // A reference into s, like home and account below, so assignments through it land in the
        // object that is returned.
        Settings &rows = s.settings;
        rows.compactTitle = NuvoTextStyle::make(base, 14, 500, c.text);
        rows.airyTitle = NuvoTextStyle::make(base, 16, 500, c.text);
        rows.compactSubtitle = NuvoTextStyle::make(base, 13, 400, c.muted, 1.35);
        rows.airySubtitle = NuvoTextStyle::make(base, 12, 400, c.muted, 1.35);
        rows.compactValue = NuvoTextStyle::make(base, 13, 400, c.muted);
        rows.airyValue = NuvoTextStyle::make(base, 15, 400, c.muted);
        rows.tooltip = NuvoTextStyle::make(base, 12, 400, c.onAccent);
        rows.tooltipBackground = c.text;
        rows.switchInactiveTrack = c.outline;
        rows.switchThumb = c.surface;
        rows.switchDisabledTrack = c.mutedDisabled;
        rows.appBarTitle = NuvoTextStyle::make(base, 16, 700, c.text);

        Home &home = s.home;
        home.nickname = NuvoTextStyle::make(base, 20, 700, c.text);
        // Copies a settings style, so rows must be filled before this point; changing compactValue
        // later in this function would not carry over.
        home.identity = rows.compactValue;
        home.bio = NuvoTextStyle::make(base, 13, 400, c.muted, 1.4);
        home.pill = NuvoTextStyle::make(base, 11, 600, c.accent);
        home.statCount = NuvoTextStyle::make(base, 17, 700, c.text);
        home.statLabel = NuvoTextStyle::make(base, 12, 400, c.muted);
        home.quickLabel = NuvoTextStyle::make(base, 12, 500, c.text);
        home.quickCount = NuvoTextStyle::make(base, 15, 700, c.text);
        home.cardTitle = NuvoTextStyle::make(base, 15, 600, c.text);
        // Must follow the assignment of bio; the same holds for errorTitle after cardTitle and
        // sheetTitle after dialogTitle.
        home.body = home.bio;
        home.errorTitle = home.cardTitle;
        home.dialogTitle = NuvoTextStyle::make(base, 17, 700, c.text);
        home.sheetTitle = home.dialogTitle;
        home.action = rows.compactTitle;

        Account &account = s.account;
        // The ground that fieldStyleSheet() paints behind a field; it equals the page background.
        account.warmField = c.background;
        account.warmOutline = nuvoWithAlpha(c.muted, 0.35);
        account.avatarGround = c.accentPale;
        account.veil = nuvoWithAlpha(QColor(Qt::black), 0.3);
        account.sheetTitle = NuvoTextStyle::make(base, 18, 700, c.text);
        account.body = NuvoTextStyle::make(base, 14, 400, c.text, 1.45);
        account.caption = NuvoTextStyle::make(base, 13, 400, c.muted, 1.45);
        account.sectionLabel = NuvoTextStyle::make(base, 13, 500, c.muted);
        account.rowTitle = NuvoTextStyle::make(base, 15, 700, c.text);
        // Taken from the home group, which is why that group is filled before this one.
        account.counter = home.statLabel;
        account.error = NuvoTextStyle::make(base, 13, 400, c.error);
        // The three wheel styles step down from the selected entry: 17 in the accent colour, then
        // 14 and 13 in the text colour at alpha 0.44 and 0.25.
        account.wheelSelected = NuvoTextStyle::make(base, 17, 700, c.accent);
        account.wheelNear = NuvoTextStyle::make(base, 14, 400, nuvoWithAlpha(c.text, 0.44));
        account.wheelFar = NuvoTextStyle::make(base, 13, 400, nuvoWithAlpha(c.text, 0.25));
        return s;
    }();
    return style;
}
