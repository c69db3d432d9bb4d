/*
 * Turns the measures and colours of a dialog style into Qt style sheets for its push buttons, and
 * builds the one style read from the light theme. The four sheet builders are const and read only
 * the style's fields and the accent some of them are given, so a changed field shows up in the
 * next sheet asked for. They share one height rule: content height, padding and border add up to
 * actionMinHeight. standard() fills every colour of the style, and the measures keep the defaults
 * of the struct.
 */
#include "components/common/nuvo_dialog_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

namespace {

// Hovered and pressed buttons darken by these factors (QColor::darker, percent).
constexpr int kHoverDarker = 108;
// QColor::darker divides the brightness by the factor: 108 keeps about 93 percent of it, 118 about
// 85.
constexpr int kPressedDarker = 118;
// The light outlined buttons need less to show the change.
constexpr int kSecondaryHoverDarker = 103;
// On the secondary background 103 keeps about 97 percent of the brightness and 107 about 93.
constexpr int kSecondaryPressedDarker = 107;

} // namespace

// The arg() calls fill the lowest numbered place still open, so their order has to follow the
// numbers in the sheet. In a style sheet min-height is the content alone: 40 - 2 * 10 = 20, and
// with 10 of padding above and below the button is 40 high.
QString NuvoDialogStyle::primaryActionStyleSheet(const QColor &accentColor) const
{
    return QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: %3px;"
                          " padding: %4px %5px; min-height: %6px; font-size: %7px; font-weight: %8; }"
                          " QPushButton:hover { background-color: %9; }"
                          " QPushButton:pressed { background-color: %10; }")
        .arg(nuvoCssColor(accentColor), nuvoCssColor(primaryForeground))
        .arg(actionRadius)
        .arg(actionVerticalPadding)
        .arg(actionHorizontalPadding)
        .arg(actionMinHeight - 2 * actionVerticalPadding)
        .arg(actionFontSize)
        .arg(actionFontWeight)
        .arg(nuvoCssColor(accentColor.darker(kHoverDarker)), nuvoCssColor(accentColor.darker(kPressedDarker)));
}

// With the default measures the height is 20 of content, 2 * 9 of padding and 2 * 1 of border,
// again 40.
QString NuvoDialogStyle::secondaryActionStyleSheet() const
{
    // The border takes one pixel of the padding on each side so both kinds are equally high.
    return QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                          " padding: %5px %6px; min-height: %7px; font-size: %8px; font-weight: %9; }"
                          " QPushButton:hover { background-color: %10; }"
                          " QPushButton:pressed { background-color: %11; }")
        .arg(nuvoCssColor(secondaryBackground), nuvoCssColor(secondaryForeground), nuvoCssColor(secondaryBorder))
        .arg(actionRadius)
        .arg(actionVerticalPadding - 1)
        .arg(actionHorizontalPadding - 1)
        .arg(actionMinHeight - 2 * actionVerticalPadding)
        .arg(actionFontSize)
        .arg(actionFontWeight)
        .arg(nuvoCssColor(secondaryBackground.darker(kSecondaryHoverDarker)),
            nuvoCssColor(secondaryBackground.darker(kSecondaryPressedDarker)));
}

// The accent fills both places marked 2, text and border, in one go; the numbers after it count on
// from there.
QString NuvoDialogStyle::outlinedActionStyleSheet(const QColor &accentColor) const
{
    // As the secondary action, the border and text in the accent; hovering tints the surface with it.
    QColor hover = accentColor;
    hover.setAlphaF(0.06f);
    QColor pressed = accentColor;
    pressed.setAlphaF(0.12f);
    return QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %2; border-radius: %3px;"
                          " padding: %4px %5px; min-height: %6px; font-size: %7px; font-weight: %8; }"
                          " QPushButton:hover { background-color: %9; }"
                          " QPushButton:pressed { background-color: %10; }")
        .arg(nuvoCssColor(surface), nuvoCssColor(accentColor))
        .arg(actionRadius)
        .arg(actionVerticalPadding - 1)
        .arg(actionHorizontalPadding - 1)
        .arg(actionMinHeight - 2 * actionVerticalPadding)
        .arg(actionFontSize)
        .arg(actionFontWeight)
        .arg(nuvoCssColor(hover), nuvoCssColor(pressed));
}

// There is no border to make up for, so the padding is used whole, as in the primary action.
QString NuvoDialogStyle::textActionStyleSheet() const
{
    // No box, but the height of the boxed actions, so a stack of mixed actions keeps one rhythm.
    QColor hover = textActionForeground;
    hover.setAlphaF(0.06f);
    QColor pressed = textActionForeground;
    pressed.setAlphaF(0.12f);
    return QStringLiteral("QPushButton { background-color: transparent; color: %1; border: none; border-radius: %2px;"
                          " padding: %3px %4px; min-height: %5px; font-size: %6px; font-weight: %7; }"
                          " QPushButton:hover { background-color: %8; }"
                          " QPushButton:pressed { background-color: %9; }")
        .arg(nuvoCssColor(textActionForeground))
        .arg(actionRadius)
        .arg(actionVerticalPadding)
        .arg(actionHorizontalPadding)
        .arg(actionMinHeight - 2 * actionVerticalPadding)
        .arg(actionFontSize)
        .arg(actionFontWeight)
        .arg(nuvoCssColor(hover), nuvoCssColor(pressed));
}

const NuvoDialogStyle &NuvoDialogStyle::standard()
{
    // Built at the first call and kept for the life of the process. A colour added to the struct
    // has to be set here too, or it stays an invalid QColor.
    static const NuvoDialogStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        NuvoDialogStyle s;
        s.surface = c.surface;
        s.shadow = c.dialogShadow;
        s.barrier = c.barrier;
        s.lightBarrier = c.lightBarrier;
        s.accent = c.accent;
        s.destructiveAccent = c.danger;
        s.title = NuvoTextStyle::make(base, 16, 700, c.text);
        s.message = NuvoTextStyle::make(base, 13, 400, c.muted, 1.4);
        s.primaryForeground = c.onAccent;
        s.secondaryBackground = c.background;
        s.secondaryForeground = c.muted;
        s.secondaryBorder = c.outline;
        s.textActionForeground = c.accent;
        return s;
    }();
    return style;
}
