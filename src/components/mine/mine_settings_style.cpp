/*
 * Derives the looks of the settings views from the light theme and hands them out as one shared
 * constant object. Callers go through standard(), which fills the colours and text styles on first
 * use; the tooltip style sheet is then composed from those filled fields.
 */
#include "components/mine/mine_settings_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

QString MineSettingsStyle::tooltipStyleSheet() const
{
    // The two colours fill %1 and %2 together, then the numbers fill %3 and %4 in order; the
    // default radius gives "border-radius: 12px". QColor::name() writes #rrggbb, so alpha is
    // dropped.
    return QStringLiteral("QToolTip { background-color: %1; color: %2; border: none; border-radius: %3px; "
                          "padding: 6px 10px; font-size: %4px; }")
        .arg(tooltipBackground.name(), tooltip.color.name())
        .arg(tooltipRadius)
        .arg(tooltip.pixelSize());
}

const MineSettingsStyle &MineSettingsStyle::standard()
{
    // Initialised once, on the first call, and thread-safe by the language rules; the returned
    // reference stays valid until static destruction.
    static const MineSettingsStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        // Metrics not assigned below keep their defaults from the header, such as compactMinHeight
        // at 44.
        MineSettingsStyle s;
        s.ink = c.text;
        s.muted = c.muted;
        s.faint = c.faint;
        s.hairline = c.outline;
        s.brand = c.accent;
        s.danger = c.error;
        s.surface = c.surface;
        s.pageBackground = c.background;
        s.pressHighlight = nuvoWithAlpha(c.text, 0.06);
        s.compactTitle = NuvoTextStyle::make(base, 14, 500, c.text);
        s.airyTitle = NuvoTextStyle::make(base, 16, 500, c.text);
        s.compactSubtitle = NuvoTextStyle::make(base, 13, 400, c.muted, 1.35);
        s.airySubtitle = NuvoTextStyle::make(base, 12, 400, c.muted, 1.35);
        s.compactValue = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.airyValue = NuvoTextStyle::make(base, 15, 400, c.muted);
        s.tooltip = NuvoTextStyle::make(base, 12, 400, c.onAccent);
        s.tooltipBackground = c.text;
        s.switchInactiveTrack = c.outline;
        s.switchThumb = c.surface;
        s.switchDisabledTrack = c.mutedDisabled;
        s.appBarTitle = NuvoTextStyle::make(base, 16, 700, c.text);
        return s;
    }();
    return style;
}
