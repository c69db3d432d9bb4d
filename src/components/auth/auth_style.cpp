/*
 * Fills the shared table of colours and text styles for the auth views and writes the style sheet
 * of their line edits. The colours are taken or derived from the light theme's tokens, apart from
 * black and the two constants below, and the text styles all start from the BodyMedium font. Sizes
 * and gaps keep the defaults given in the struct. The table is built on the first call of
 * standard() and handed out as a const reference.
 */
#include "components/auth/auth_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

namespace {

// The rule under a line field: lighter than the outline token so a column of fields reads as a form.
constexpr QRgb kFieldRule = 0xFFE6E8E6;
// A disabled primary button stays green but darker, so it still reads as the page's action.
constexpr QRgb kDisabledGreen = 0xFF16432F;

} // namespace

// The common part opens the QLineEdit block and leaves it open, so each return has to add the
// closing brace. Its padding sets the sides to 0, which is what an underlined field keeps.
QString AuthStyle::lineEditStyleSheet(bool underlined) const
{
    // 8226 is "•": obscured text shows this whatever the platform style would pick.
    const QString common = QStringLiteral("QLineEdit { %1 lineedit-password-character: 8226; padding: %2px 0; ")
                               .arg(fieldText.styleSheet())
                               .arg(fieldVerticalPadding);
    if (underlined)
        return common + QStringLiteral("background: transparent; border: none; }");
    // The side paddings must follow the common padding, since the later declaration wins in a
    // style sheet. Each arg call fills the lowest marker left, so the calls have to keep the order
    // of the numbers; %4 stands twice and one call fills both.
    return common
        + QStringLiteral("background: %1; border: 1px solid %2; border-radius: %3px; padding-left: %4px; "
                         "padding-right: %4px; } QLineEdit:focus { border-color: %5; }")
              .arg(nuvoCssColor(pageBackground), nuvoCssColor(fieldBorder))
              .arg(fieldRadius)
              .arg(fieldHorizontalPadding)
              .arg(nuvoCssColor(fieldFocusedBorder));
}

const AuthStyle &AuthStyle::standard()
{
    // A local static is initialised once, even with several threads calling, so references to it
    // stay valid and the light theme's values stay fixed while the program runs.
    static const AuthStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        const QColor black = QColor::fromRgba(NuvoPrimitiveColors::kBlack);
        AuthStyle s;
        s.pageBackground = c.surface;
        s.title = NuvoTextStyle::make(base, 34, 800, black, 1.1);
        s.subtitle = NuvoTextStyle::make(base, 17, 400, c.muted);
        s.agreementText = NuvoTextStyle::make(base, 12, 400, c.muted, 1.5);
        s.brand = c.accent;
        s.untickedMark = c.faint;
        s.agreementUntickedText = c.muted;
        s.agreementTickedText = c.text;
        s.fieldText = NuvoTextStyle::make(base, 17, 400, c.text);
        s.fieldHint = NuvoTextStyle::make(base, 17, 400, c.hint);
        s.underline = QColor::fromRgba(kFieldRule);
        s.fieldBorder = c.outline;
        s.fieldFocusedBorder = c.accent;
        s.buttonFill = c.accent;
        // A factor of 115 divides the HSV value by 1.15: a value of 230 becomes 200.
        s.buttonPressed = c.accent.darker(115);
        s.buttonDisabled = QColor::fromRgba(kDisabledGreen);
        s.buttonLabel = NuvoTextStyle::make(base, 17, 600, c.onAccent);
        s.buttonShadow = nuvoWithAlpha(c.accent, 0.25);
        s.progressTrack = c.outline;
        s.avatarTileBorder = c.outline;
        s.avatarTileBackground = c.accentPale;
        s.sectionLabel = NuvoTextStyle::make(base, 15, 600, c.text);
        s.counter = NuvoTextStyle::make(base, 13, 400, c.muted);
        s.tagLabel = NuvoTextStyle::make(base, 14, 500, c.text);
        s.tagSelectedLabel = NuvoTextStyle::make(base, 14, 700, c.onAccent);
        s.tagOutline = c.outline;
        s.categoryTitle = NuvoTextStyle::make(base, 16, 700, c.text);
        return s;
    }();
    return style;
}
