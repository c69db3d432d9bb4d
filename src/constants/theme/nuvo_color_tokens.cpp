/*
 * Builds the light theme's semantic colours from the raw ARGB constants. Opaque colours and those
 * with a fixed alpha are taken as they are, while the disabled and hint shades get their opacity
 * here.
 */
#include "constants/theme/nuvo_color_tokens.h"

namespace {

QColor withOpacity(QRgb rgb, qreal opacity)
{
    QColor color = QColor::fromRgba(rgb);
    // Replaces the alpha the constant came with, it does not multiply it, so the result is the
    // same whatever the constant's alpha byte holds.
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

// A token left out here stays an invalid QColor without any compile error, so a field added to the
// struct needs its line in this list.
NuvoColorTokens NuvoColorTokens::light()
{
    using namespace NuvoPrimitiveColors;
    NuvoColorTokens tokens;
    tokens.accent = QColor::fromRgba(kDeepGreen);
    tokens.accentDisabled = withOpacity(kDeepGreen, 0.3);
    tokens.secondary = QColor::fromRgba(kTeal);
    tokens.text = QColor::fromRgba(kNearBlack);
    tokens.muted = QColor::fromRgba(kGreyGreen);
    tokens.mutedDisabled = withOpacity(kGreyGreen, 0.5);
    tokens.faint = QColor::fromRgba(kPaleGreyGreen);
    tokens.hint = withOpacity(kGreyGreen, 0.6);
    tokens.outline = QColor::fromRgba(kWarmLightGrey);
    tokens.error = QColor::fromRgba(kRed);
    tokens.danger = QColor::fromRgba(kDeepRed);
    tokens.success = QColor::fromRgba(kSage);
    tokens.warning = QColor::fromRgba(kAmber);
    tokens.background = QColor::fromRgba(kWarmOffWhite);
    tokens.surface = QColor::fromRgba(kWhite);
    tokens.onAccent = QColor::fromRgba(kWhite);
    // fromRgba keeps the alpha byte: 0xD9 is 217 of 255, about 85 %. QColor's plain QRgb
    // constructor ignores it and would make this opaque black.
    tokens.toastBackground = QColor::fromRgba(kBlack85);
    tokens.toastShadow = QColor::fromRgba(kBlack20);
    tokens.dialogShadow = QColor::fromRgba(kBlack15);
    tokens.barrier = QColor::fromRgba(kBlack54);
    tokens.lightBarrier = QColor::fromRgba(kBlack48);
    tokens.accentPale = QColor::fromRgba(kPaleGreen);
    tokens.imageFailureTile = QColor::fromRgba(kWarmPaleGrey);
    tokens.viewerBackground = QColor::fromRgba(kBlack);
    tokens.viewerToolbarShaded = QColor::fromRgba(kBlack87);
    tokens.viewerButton = QColor::fromRgba(kBlack54);
    tokens.menuBarrier = QColor::fromRgba(kBlack10);
    tokens.menuShadow = QColor::fromRgba(kBlack12);
    tokens.menuHover = QColor::fromRgba(kDeepGreen4);
    tokens.sheetBarrier = QColor::fromRgba(kBlack48);
    tokens.calendarOutsideDay = QColor::fromRgba(kLightGrey);
    return tokens;
}
