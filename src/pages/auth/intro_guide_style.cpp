/*
 * Fills the guide's shared style from the light theme and a few colours of its own, and turns
 * parts of it into Qt style sheets for the two text buttons. The style sheet methods read the
 * fields of the object they are called on, so they need one whose labels and colours are set, as
 * in standard(); the metrics come from the in-class defaults.
 */
#include "pages/auth/intro_guide_style.h"

#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

namespace {

// The guide's own soft backdrop: mint, warm white and a pale sky, lighter than any surface token.
constexpr QRgb kGuideMint = 0xFFE3F4EC;
constexpr QRgb kGuideCream = 0xFFFFF8EE;
constexpr QRgb kGuideSky = 0xFFE4F1F6;
constexpr QRgb kGuideTrack = 0xFFD9DDD9;

} // namespace

QString IntroGuideStyle::skipStyleSheet() const
{
    // Each arg() call fills the lowest-numbered markers still left, so the chain must follow their
    // order. A repeated marker is filled everywhere: %6 pins the content height by serving as both
    // minimum and maximum, and %3 makes the border colour the pressed background too.
    return QStringLiteral("QPushButton { %1 background: %2; border: 1px solid %3; border-radius: %4px; "
                          "padding: 0 %5px; min-height: %6px; max-height: %6px; }"
                          "QPushButton:pressed { background: %3; }")
        .arg(skipLabel.styleSheet(), nuvoCssColor(skipBackground), nuvoCssColor(skipBorder))
        .arg(skipButtonRadius)
        .arg(skipButtonHorizontalPadding)
        .arg(skipButtonHeight);
}

QString IntroGuideStyle::enterStyleSheet() const
{
    // The pressed colour is %6 and so comes last; darker(115) divides the fill's brightness by
    // 1.15.
    return QStringLiteral("QPushButton { %1 background: %2; border: none; border-radius: %3px; padding: 0 %4px; "
                          "min-height: %5px; max-height: %5px; }"
                          "QPushButton:pressed { background: %6; }")
        .arg(enterLabel.styleSheet(), nuvoCssColor(buttonFill))
        .arg(enterButtonRadius)
        .arg(enterButtonHorizontalPadding)
        .arg(enterButtonHeight)
        .arg(nuvoCssColor(buttonFill.darker(115)));
}

const IntroGuideStyle &IntroGuideStyle::standard()
{
    static const IntroGuideStyle style = [] {
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoColorTokens &c = theme.colors();
        const QFont base = theme.text(NuvoTextRole::BodyMedium).font;
        const QColor ink = QColor::fromRgba(NuvoPrimitiveColors::kBlack);
        IntroGuideStyle s;
        s.backgroundGradient = { QColor::fromRgba(kGuideMint), QColor::fromRgba(kGuideCream),
            QColor::fromRgba(kGuideSky) };
        s.skipLabel = NuvoTextStyle::make(base, 13, 500, c.text);
        s.skipBorder = nuvoWithAlpha(c.text, 0.18);
        s.skipBackground = nuvoWithAlpha(c.surface, 0.72);
        s.title = NuvoTextStyle::make(base, 30, 900, ink);
        s.titleHighlight = c.accent;
        s.subtitle = NuvoTextStyle::make(base, 12, 400, ink);
        s.enterLabel = NuvoTextStyle::make(base, 17, 600, c.onAccent);
        s.buttonFill = c.accent;
        s.buttonShadow = nuvoWithAlpha(c.accent, 0.28);
        s.progressActive = c.accent;
        s.progressInactive = QColor::fromRgba(kGuideTrack);
        return s;
    }();
    return style;
}
