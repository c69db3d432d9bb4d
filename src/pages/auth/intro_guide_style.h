#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QSizeF>
#include <QString>

#include <array>
#include <chrono>

// Looks of the intro guide, in logical pixels. Page contents are placed on a 390 x 600 design canvas.
struct IntroGuideStyle final {
    // Light three-colour diagonal gradient behind the pages, top left to bottom right.
    std::array<QColor, 3> backgroundGradient;

    QSizeF designCanvas { 390, 600 };
    qreal maxWidth = 390;
    // Below either, or with enlarged text, the page uses its compact layout.
    qreal compactBelowWidth = 350;
    qreal compactBelowHeight = 700;
    qreal compactIllustrationShare = 0.48; // of the available height
    qreal compactIllustrationMin = 180;
    qreal compactIllustrationMax = 360;

    int topRowSideInset = 24;
    int topRowTop = 60;
    int compactTopRowTop = 12;
    int topRowGap = 8; // between the progress and the skip button
    int skipButtonHeight = 32;
    int skipButtonRadius = 16;
    int skipButtonHorizontalPadding = 14;
    NuvoTextStyle skipLabel;
    QColor skipBorder;
    QColor skipBackground;

    int titleBlockVerticalInset = 12;
    int compactTitleSideInset = 24;
    int titleSubtitleGap = 8;
    qreal titleTiltDegrees = -5;
    NuvoTextStyle title; // heaviest weight, black
    qreal titleLetterSpacing = -1.2;
    qreal titleLineHeight = 1.08;
    QColor titleHighlight;
    NuvoTextStyle subtitle;

    int bottomSideInset = 24;
    int bottomInset = 24;
    int bottomTopInset = 8;
    int nextButtonSize = 56;
    int nextArrowSize = 22;
    qreal nextArrowStroke = 2.4;
    int enterButtonHeight = 52;
    int enterButtonRadius = 26;
    int enterButtonHorizontalPadding = 32;
    NuvoTextStyle enterLabel;
    QColor buttonFill; // the filled "next" and "enter" buttons
    QColor buttonShadow;
    qreal buttonShadowBlur = 18;
    qreal buttonShadowOffset = 6;

    // The progress of pages 1 to 3.
    QSizeF progressSegment { 36, 5 };
    int progressGap = 6;
    QColor progressActive;
    QColor progressInactive;
    std::chrono::milliseconds progressAnimation { 220 };

    std::chrono::milliseconds pageAnimation { 320 };

    // Style sheets of the outlined "skip" button and the filled "enter" button.
    [[nodiscard]] QString skipStyleSheet() const;
    [[nodiscard]] QString enterStyleSheet() const;

    [[nodiscard]] static const IntroGuideStyle &standard();
};
