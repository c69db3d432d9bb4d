#pragma once

#include <QColor>

// Raw colour values, named by what they look like. Only the semantic tokens below refer to them.
namespace NuvoPrimitiveColors {
inline constexpr QRgb kDeepGreen = 0xFF1E5E44;
inline constexpr QRgb kTeal = 0xFF2C8FA3;
inline constexpr QRgb kNearBlack = 0xFF1C1F1B;
inline constexpr QRgb kGreyGreen = 0xFF6C726E;
inline constexpr QRgb kPaleGreyGreen = 0xFF99A19C;
inline constexpr QRgb kWarmLightGrey = 0xFFEBEAE6;
inline constexpr QRgb kRed = 0xFFEF4444;
inline constexpr QRgb kDeepRed = 0xFFDB2626;
inline constexpr QRgb kSage = 0xFF4A7C59;
inline constexpr QRgb kAmber = 0xFFD97706;
inline constexpr QRgb kWarmOffWhite = 0xFFFAF9F6;
inline constexpr QRgb kWhite = 0xFFFFFFFF;
inline constexpr QRgb kBlack = 0xFF000000;
inline constexpr QRgb kBlack85 = 0xD9000000;
inline constexpr QRgb kBlack54 = 0x8A000000;
inline constexpr QRgb kBlack20 = 0x33000000;
inline constexpr QRgb kBlack15 = 0x26000000;
inline constexpr QRgb kPaleGreen = 0xFFE8F2ED;
inline constexpr QRgb kWarmPaleGrey = 0xFFF4F3EF;
inline constexpr QRgb kBlack87 = 0xDE000000;
inline constexpr QRgb kBlack48 = 0x7A000000;
inline constexpr QRgb kBlack12 = 0x1F000000;
inline constexpr QRgb kBlack10 = 0x1A000000;
inline constexpr QRgb kDeepGreen4 = 0x0A1E5E44;
inline constexpr QRgb kLightGrey = 0xFFBDBDBD;
inline constexpr QRgb kLeafGreen = 0xFF248A52;
inline constexpr QRgb kOchre = 0xFFC27C1A;
inline constexpr QRgb kAshGreen = 0xFF7A827D;
inline constexpr QRgb kCharcoalGreen = 0xFF222B26;
inline constexpr QRgb kMistGrey = 0xFFE5E8E6;
inline constexpr QRgb kBrickRed = 0xFFC8372D;
inline constexpr QRgb kPineGreen = 0xFF1F5F3A;
inline constexpr QRgb kSlateGrey = 0xFF6B716D;
inline constexpr QRgb kSilverGrey = 0xFFA9B0AB;
inline constexpr QRgb kStoneGrey = 0xFFD5D9D3;
} // namespace NuvoPrimitiveColors

// What each colour is for. Views ask for a token, never for a primitive.
struct NuvoColorTokens final {
    QColor accent; // selected tabs and navigation items, focused underline, filled and text buttons, links
    QColor accentDisabled; // background of a disabled filled button (accent at 30 %)
    QColor secondary; // secondary colour of the scheme: rare highlights
    QColor text; // text on surfaces, app bar foreground, outlined button foreground
    QColor muted; // secondary text, unselected tabs and navigation items
    QColor mutedDisabled; // disabled app bar text actions (muted at 50 %)
    QColor faint; // tertiary marks: the chevrons of airy settings rows
    QColor hint; // placeholder text of fields (muted at 60 %)
    QColor outline; // outlines, dividers, enabled field underline, outlined button border
    QColor error; // error texts and the error colour of the scheme
    QColor danger; // accent of destructive dialogs, badge of error toasts
    QColor success; // badge of success toasts
    QColor warning; // badge of warning toasts
    QColor background; // page background
    QColor surface; // cards, dialogs, app bars, bottom navigation
    QColor onAccent; // text and icons on accent, danger and toast backgrounds
    QColor toastBackground; // the toast box
    QColor toastShadow; // the toast box's shadow
    QColor dialogShadow; // the dialog surface's shadow
    QColor barrier; // the dimmed window behind a dialog
    QColor lightBarrier; // a lighter dialog barrier, for questions asked in the middle of a form
    QColor accentPale; // loading box of pictures, picker headers and time fields
    QColor imageFailureTile; // the tap-to-retry tile of a thumbnail that failed
    QColor viewerBackground; // full-screen image preview and album
    QColor viewerToolbarShaded; // shaded toolbar of the image preview
    QColor viewerButton; // round buttons of the album
    QColor menuBarrier; // the faint barrier behind an anchored menu
    QColor menuShadow; // shadow of menu cards
    QColor menuHover; // hover and press overlay of menu rows
    QColor sheetBarrier; // the barrier behind bottom sheets
    QColor calendarOutsideDay; // days of a neighbouring month in a month grid

    [[nodiscard]] static NuvoColorTokens light();
};
