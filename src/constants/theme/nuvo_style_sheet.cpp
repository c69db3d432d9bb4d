/*
 * Produces the application's Qt style sheet by filling a fixed template with values from a theme.
 * buildNuvoStyleSheet first turns colours, metrics and text styles into a table of ready CSS
 * fragments, deriving the hover and pressed shades on the way, then copies the template once and
 * swaps each "@name" for its table entry. The template and the table therefore have to change
 * together. No state is kept between calls, so a changed theme shows only after the sheet is built
 * and set again.
 */
#include "constants/theme/nuvo_style_sheet.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QHash>
#include <QtMath>

namespace {

// Overlays of hovered and pressed buttons: the foreground over the background at low opacity.
constexpr qreal kHoverOverlay = 0.08;
// Both overlays are halved for the outlined button, whose tint is the text colour over a
// transparent background.
constexpr qreal kPressedOverlay = 0.16;

// Gives an opaque base an opaque result, so filled buttons do not let the page show through when
// hovered. With the light theme's accent (30, 94, 68), white over it at 0.08 gives (48, 107, 83).
QColor blend(const QColor &base, const QColor &over, qreal amount)
{
    // The added 0.5 makes the cast round to nearest instead of down. This holds for darkening too,
    // because the mix stays at 0 or above while amount is between 0 and 1.
    auto mix = [amount](int a, int b) { return int(a + (b - a) * amount + 0.5); };
    return QColor(
        mix(base.red(), over.red()), mix(base.green(), over.green()), mix(base.blue(), over.blue()), base.alpha());
}

// Scales the alpha the colour already has, so a translucent token gets fainter still. An opaque
// colour at 0.08 ends up with an alpha of 20 out of 255.
QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Four significant digits keep fractions short: 12.5 becomes "12.5px". Sizes have to stay below
// 10000, from where the 'g' format switches to an exponent.
QString px(qreal value)
{
    return QString::number(value, 'g', 4) + QLatin1String("px");
}

// Widgets opt in through the dynamic properties nuvoButton, nuvoSurface and nuvoAppBarTitle; one
// changed after the widget was polished needs a new polish to show. The order of states matters: a
// pressed button is also hovered, and of equally specific rules the later wins, so :pressed
// follows :hover and :disabled comes last. Font placeholders stand for whole declarations and
// bring their own semicolon, which @fieldFont and the navigation fonts need because more
// declarations follow them. Each "@" starts a placeholder, so the text cannot hold a literal one.
const char *const kTemplate = R"css(
QPushButton[nuvoButton="filled"] {
    background-color: @accent; color: @onAccent; border: none; border-radius: @buttonRadius;
    min-height: @buttonHeight; padding: 0px @buttonPadding; @filledFont
}
QPushButton[nuvoButton="filled"]:hover { background-color: @accentHover; }
QPushButton[nuvoButton="filled"]:pressed { background-color: @accentPressed; }
QPushButton[nuvoButton="filled"]:disabled { background-color: @accentDisabled; color: @onAccent; }
QPushButton[nuvoButton="outlined"] {
    background-color: transparent; color: @text; border: 1px solid @outline; border-radius: @buttonRadius;
    min-height: @outlinedHeight; padding: 0px @buttonPadding; @outlinedFont
}
QPushButton[nuvoButton="outlined"]:hover { background-color: @textHover; }
QPushButton[nuvoButton="outlined"]:pressed { background-color: @textPressed; }
QPushButton[nuvoButton="outlined"]:disabled { color: @mutedDisabled; }
QPushButton[nuvoButton="text"] {
    background-color: transparent; border: none; border-radius: @buttonRadius;
    padding: @textButtonVPadding @textButtonHPadding; @textButtonFont
}
QPushButton[nuvoButton="text"]:hover { background-color: @accentHoverOverlay; }
QPushButton[nuvoButton="text"]:pressed { background-color: @accentPressedOverlay; }
QPushButton[nuvoButton="text"]:disabled { color: @mutedDisabled; }
QPushButton[nuvoButton="compact"] {
    background-color: @accent; color: @onAccent; border: none; border-radius: @compactRadius;
    min-height: @compactHeight; max-height: @compactHeight; padding: 0px @compactPadding; @compactFont
}
QPushButton[nuvoButton="compact"]:hover { background-color: @accentHover; }
QPushButton[nuvoButton="compact"]:pressed { background-color: @accentPressed; }
QPushButton[nuvoButton="compact"]:disabled { background-color: @accentDisabled; color: @onAccent; }

QLineEdit, QPlainTextEdit, QTextEdit {
    background-color: transparent; color: @text; border: none;
    border-bottom: @underline solid @outline;
    border-top-left-radius: @fieldRadius; border-top-right-radius: @fieldRadius;
    padding: @fieldVPadding @fieldHPadding; @fieldFont
    selection-background-color: @accent; selection-color: @onAccent;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus {
    border-bottom: @focusedUnderline solid @accent; padding-bottom: @fieldFocusedVPadding;
}
QLineEdit:disabled { color: @mutedDisabled; }

*[nuvoSurface="appBar"] { background-color: @surface; color: @text; border: none; }
*[nuvoSurface="appBar"] QLabel[nuvoAppBarTitle="true"] { @appBarTitleFont }
*[nuvoSurface="navigationBar"] QToolButton {
    background: transparent; border: none; color: @muted; @navigationFont
    qproperty-iconSize: @navIconSize @navIconSize;
}
*[nuvoSurface="navigationBar"] QToolButton:checked { color: @accent; }
*[nuvoSurface="bottomNavigation"] { background-color: @surface; border: none; }
*[nuvoSurface="bottomNavigation"] QToolButton {
    background: transparent; border: none; color: @muted; @bottomNavigationFont
    qproperty-iconSize: @navIconSize @navIconSize;
}
*[nuvoSurface="bottomNavigation"] QToolButton:checked { color: @accent; @bottomNavigationSelectedFont }
QFrame[nuvoSurface="divider"] {
    background-color: @outline; border: none; min-height: @divider; max-height: @divider;
}
QToolTip { background-color: @text; color: @surface; border: none; padding: 4px 8px; }
QMenu { background-color: @surface; border: none; border-radius: @menuRadius; padding: 0px; }
QMenu::item { color: @text; background: transparent; padding: @menuItemVPadding @menuItemHPadding; }
QMenu::item:selected { background-color: @menuHover; }
QMenu::item:disabled { color: @mutedDisabled; }
QMenu::separator { height: @divider; background: @outline; margin: 0px; }
)css";

} // namespace

QString buildNuvoStyleSheet(const NuvoTheme &theme)
{
    const NuvoColorTokens &c = theme.colors();
    const NuvoThemeMetrics &m = theme.metrics();
    const NuvoComponentTextStyles &t = theme.componentText();
    // Carries size and weight only, so the colour stays with the rule: the compact button shares
    // the text button's font yet keeps @onAccent as its colour.
    auto font = [](const NuvoTextStyle &style) {
        return QStringLiteral("font-size: %1px; font-weight: %2;").arg(style.pixelSize()).arg(style.weight());
    };
    // Style sheet borders are whole pixels: a fractional underline is drawn at the next whole width.
    const int underline = qCeil(m.fieldUnderline);
    // The padding correction below uses these rounded widths, not the raw metrics, to match what
    // is drawn. Metrics of 1 and 1.5 would give 1 and 2, so a focused field loses one pixel of
    // bottom padding.
    const int focusedUnderline = qCeil(m.fieldFocusedUnderline);

    // Keys are the placeholder names without "@", letters and digits only, since the scan below
    // ends a name at any other character.
    const QHash<QString, QString> values {
        { QStringLiteral("accent"), nuvoCssColor(c.accent) },
        { QStringLiteral("accentHover"), nuvoCssColor(blend(c.accent, c.onAccent, kHoverOverlay)) },
        { QStringLiteral("accentPressed"), nuvoCssColor(blend(c.accent, c.onAccent, kPressedOverlay)) },
        { QStringLiteral("accentDisabled"), nuvoCssColor(c.accentDisabled) },
        { QStringLiteral("accentHoverOverlay"), nuvoCssColor(withOpacity(c.accent, kHoverOverlay)) },
        { QStringLiteral("accentPressedOverlay"), nuvoCssColor(withOpacity(c.accent, kPressedOverlay)) },
        { QStringLiteral("textHover"), nuvoCssColor(withOpacity(c.text, kHoverOverlay / 2)) },
        { QStringLiteral("textPressed"), nuvoCssColor(withOpacity(c.text, kPressedOverlay / 2)) },
        { QStringLiteral("onAccent"), nuvoCssColor(c.onAccent) },
        { QStringLiteral("text"), nuvoCssColor(c.text) },
        { QStringLiteral("muted"), nuvoCssColor(c.muted) },
        { QStringLiteral("mutedDisabled"), nuvoCssColor(c.mutedDisabled) },
        { QStringLiteral("outline"), nuvoCssColor(c.outline) },
        { QStringLiteral("surface"), nuvoCssColor(c.surface) },
        { QStringLiteral("buttonRadius"), px(m.buttonRadius) },
        { QStringLiteral("buttonHeight"), px(m.buttonMinHeight) },
        // The 1 px border sits outside the content box, so the outlined button ends up as high as the filled one.
        { QStringLiteral("outlinedHeight"), px(m.buttonMinHeight - 2) },
        { QStringLiteral("buttonPadding"), px(m.buttonHorizontalPadding) },
        { QStringLiteral("textButtonHPadding"), px(m.textButtonHorizontalPadding) },
        { QStringLiteral("textButtonVPadding"), px(m.textButtonVerticalPadding) },
        { QStringLiteral("compactHeight"), px(m.compactButtonHeight) },
        // Half the height: Qt draws square corners for a radius past half the box.
        { QStringLiteral("compactRadius"), px(m.compactButtonHeight / 2) },
        { QStringLiteral("compactPadding"), px(m.compactButtonHorizontalPadding) },
        { QStringLiteral("underline"), px(underline) },
        { QStringLiteral("focusedUnderline"), px(focusedUnderline) },
        { QStringLiteral("fieldRadius"), px(m.fieldUnderlineRadius) },
        { QStringLiteral("fieldVPadding"), px(m.fieldVerticalPadding) },
        // A thicker focused underline takes its extra pixels from the padding so the text does not move.
        { QStringLiteral("fieldFocusedVPadding"), px(m.fieldVerticalPadding - (focusedUnderline - underline)) },
        { QStringLiteral("fieldHPadding"), px(m.fieldHorizontalPadding) },
        { QStringLiteral("divider"), px(m.dividerThickness) },
        { QStringLiteral("navIconSize"), px(m.navigationIconSize) },
        { QStringLiteral("menuRadius"), px(m.menuRadius) },
        { QStringLiteral("menuItemVPadding"), px(m.menuItemVerticalPadding) },
        { QStringLiteral("menuItemHPadding"), px(m.menuItemHorizontalPadding) },
        { QStringLiteral("menuHover"), nuvoCssColor(c.menuHover) },
        { QStringLiteral("filledFont"), font(t.filledButton) },
        { QStringLiteral("outlinedFont"), font(t.outlinedButton) },
        { QStringLiteral("textButtonFont"), t.textButton.styleSheet() },
        { QStringLiteral("compactFont"), font(t.textButton) },
        { QStringLiteral("fieldFont"), font(t.fieldHint) },
        { QStringLiteral("appBarTitleFont"), t.appBarTitle.styleSheet() },
        { QStringLiteral("navigationFont"), font(t.navigationLabel) },
        { QStringLiteral("bottomNavigationFont"), font(t.bottomNavigationLabel) },
        { QStringLiteral("bottomNavigationSelectedFont"), font(t.bottomNavigationLabelSelected) },
    };

    // Read as Latin-1, so characters beyond that set do not belong in the template.
    QString sheet = QString::fromLatin1(kTemplate);
    QString out;
    // Only a guess to save reallocations; a longer result still grows as needed.
    out.reserve(sheet.size() * 2);
    // One pass over whole names, not a replace per key: replacing "@accent" first would also hit
    // the start of "@accentHover". Inserted values are not scanned again.
    for (qsizetype i = 0; i < sheet.size();) {
        if (sheet.at(i) != QLatin1Char('@')) {
            out.append(sheet.at(i++));
            continue;
        }
        // For "@accent;" the scan stops at the semicolon and the key is the six letters between.
        qsizetype end = i + 1;
        while (end < sheet.size() && sheet.at(end).isLetterOrNumber())
            ++end;
        const QString key = sheet.mid(i + 1, end - i - 1);
        // An unknown name yields an empty string. The assertion reports it in debug builds only;
        // in a release build the declaration is simply left without its value.
        out.append(values.value(key));
        Q_ASSERT_X(values.contains(key), "buildNuvoStyleSheet", "unknown placeholder");
        // Resumes at the character that ended the name, so it is copied as ordinary text. As end
        // is at least i + 1, the loop moves on even after a bare "@".
        i = end;
    }
    return out;
}
