/*
 * Supplies the colours, sizes and style sheets of an app bar. The colours have no defaults of
 * their own, so both style sheet methods need an instance filled as standard() does it, from the
 * light theme.
 */
#include "components/common/nuvo_app_bar_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

QString NuvoAppBarStyle::textActionStyleSheet() const
{
    return QStringLiteral("QPushButton { background: transparent; border: none; color: %1; padding: 0px %2px;"
                          " font-size: %3px; font-weight: %4; }"
                          " QPushButton:disabled { color: %5; }")
        .arg(nuvoCssColor(actionColor))
        .arg(actionHorizontalPadding)
        .arg(actionFontSize)
        .arg(actionFontWeight)
        .arg(nuvoCssColor(actionDisabledColor));
}

QString NuvoAppBarStyle::leadingButtonStyleSheet() const
{
    // The washes are translucent copies, so the foreground itself keeps its alpha.
    QColor hover = foreground;
    hover.setAlphaF(float(leadingHoverOpacity));
    QColor pressed = foreground;
    pressed.setAlphaF(float(leadingPressedOpacity));
    // A radius of half the button size makes a circle: 48 gives 24.
    return QStringLiteral("QToolButton { background: transparent; border: none; border-radius: %1px; }"
                          " QToolButton:hover { background-color: %2; }"
                          " QToolButton:pressed { background-color: %3; }")
        .arg(leadingButtonSize / 2)
        .arg(nuvoCssColor(hover), nuvoCssColor(pressed));
}

const NuvoAppBarStyle &NuvoAppBarStyle::standard()
{
    // Built on the first call and shared from then on, so later calls do not read the theme again.
    static const NuvoAppBarStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        NuvoAppBarStyle s;
        s.background = c.surface;
        s.foreground = c.text;
        s.divider = c.outline;
        s.title = NuvoTextStyle::make(theme.text(NuvoTextRole::TitleMedium).font, 17, 700, c.text);
        s.actionColor = c.accent;
        s.actionDisabledColor = c.mutedDisabled;
        return s;
    }();
    return style;
}
