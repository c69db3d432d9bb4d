#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QString>

#include <chrono>

// Looks of the sign-in and registration views (scaffold, agreement row, line field, primary button) and of
// the kicked-out notice, in logical pixels.
struct AuthStyle final {
    // AuthScaffold.
    QColor pageBackground;
    int defaultSideMargin = 32;
    int narrowSideMargin = 16;
    int narrowBelowWidth = 240; // below this width the narrow margins apply whatever the page asks
    int titleSubtitleGap = 8;
    int footerBottomSpace = 28;
    int formLinkRowGap = 24; // between a row of form links (mode switch, forgotten password) and the button below
    NuvoTextStyle title; // size 34, weight 800
    qreal titleLetterSpacing = -0.7;
    qreal titleLineHeight = 1.1;
    NuvoTextStyle subtitle; // grey, size 17

    // AuthAgreement.
    int toggleSize = 22;
    int tickedMarkSize = 18;
    int untickedMarkSize = 14;
    qreal untickedMarkStroke = 1.4;
    int agreementGap = 8;
    NuvoTextStyle agreementText; // size 12, weight 400, line height 1.5
    QColor brand; // the ticked mark and the links
    QColor untickedMark;
    QColor agreementUntickedText;
    QColor agreementTickedText;

    // AuthLineField.
    int fieldHeight = 68;
    int underlinedHeight = 48;
    int leadingGap = 12;
    int fieldVerticalPadding = 12;
    int underlineThickness = 1;
    NuvoTextStyle fieldText; // size 17
    NuvoTextStyle fieldHint;
    QColor underline; // the light grey rule when the page gives none
    QColor fieldBorder; // the border of a field that is not underlined
    QColor fieldFocusedBorder;
    int fieldRadius = 12;
    int fieldHorizontalPadding = 14;

    // AuthPrimaryButton.
    int buttonHeight = 52;
    int buttonRadius = 12;
    QColor buttonFill;
    QColor buttonPressed;
    QColor buttonDisabled; // a darker green
    NuvoTextStyle buttonLabel;
    int buttonSpinnerSize = 20;
    qreal buttonSpinnerStroke = 2;
    QColor buttonShadow; // soft green
    qreal buttonShadowOffset = 6;
    qreal buttonShadowBlur = 14;

    // Onboarding screens.
    int progressSegmentWidth = 36;
    int progressSegmentHeight = 4;
    int progressGap = 4;
    QColor progressTrack;
    int onboardingSideMargin = 24;
    int onboardingTopSpacing = 16;
    int avatarTileSize = 100;
    QColor avatarTileBorder;
    QColor avatarTileBackground;
    int avatarIconSize = 32;
    int avatarSpinnerSize = 24; // the small spinner of a busy avatar tile
    qreal avatarSpinnerStroke = 2.5;
    int sectionGap = 24;
    int labelGap = 8;
    NuvoTextStyle sectionLabel;
    NuvoTextStyle counter;
    int tagMinHeight = 40;
    int tagHorizontalPadding = 16;
    int tagGap = 10;
    NuvoTextStyle tagLabel;
    NuvoTextStyle tagSelectedLabel;
    QColor tagOutline;
    NuvoTextStyle categoryTitle;

    // SessionKickedOutNotice.
    std::chrono::milliseconds kickedOutNoticeDuration { 3000 };

    [[nodiscard]] QString lineEditStyleSheet(bool underlined) const;

    [[nodiscard]] static const AuthStyle &standard();
};
