#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QMargins>
#include <QSize>
#include <QString>

// Looks of the profile and account screens: their sheets, wheels, rows and the blocklist, in logical pixels.
struct MineAccountStyle final {
    QColor ink;
    QColor muted;
    QColor hairline;
    QColor accent;
    QColor danger;
    QColor surface;
    QColor pageBackground;
    QColor warmField; // the filled background of the sheets' fields
    QColor warmOutline; // the bio field's outline, at rest and focused
    QColor avatarGround; // behind a missing avatar's initial
    QColor veil; // over the avatar of the edit page
    QColor sheetBarrier;
    // Sheets.
    int sheetTopRadius = 24;
    QMargins sheetPadding { 16, 10, 16, 20 };
    QSize handle { 38, 4 };
    int handleGap = 16;
    int titleGap = 20;
    int buttonGap = 12;
    int fieldRadius = 10;
    int fieldPadding = 14;
    NuvoTextStyle sheetTitle;
    NuvoTextStyle body;
    NuvoTextStyle caption;
    NuvoTextStyle sectionLabel;
    NuvoTextStyle rowTitle;
    NuvoTextStyle counter;
    NuvoTextStyle error;
    // Choice rows.
    int choiceMinHeight = 44;
    int choiceScrollHeight = 250;
    int radioSize = 18;
    // Wheels.
    int birthdayWheelsHeight = 190;
    int regionWheelsHeight = 210;
    int wheelItemHeight = 38;
    QSize selectionBand { 106, 38 };
    int selectionRadius = 8;
    NuvoTextStyle wheelSelected;
    NuvoTextStyle wheelNear;
    NuvoTextStyle wheelFar;
    // The edit page's avatar header.
    int avatarHeaderHeight = 154;
    int avatarSize = 80;
    int avatarCaptionGap = 10;
    // Rows of the blocklist and the login devices.
    int blockedRowHeight = 68;
    int blockedAvatarSize = 40;
    int candidateAvatarSize = 44;
    int rowInset = 16;
    int rowGap = 12;
    QSize smallButton { 64, 30 };
    int deviceRowHeight = 76;
    int sectionLabelHeight = 44;
    int aboutMaxWidth = 560;
    // Spinners and icons.
    int spinnerSize = 22;
    qreal spinnerStroke = 2.0;
    int iconSize = 20;
    int retryGap = 12;
    int visibilityRowHeight = 52;
    int logoSize = 80;
    int wordmarkWidth = 110;

    [[nodiscard]] QString fieldStyleSheet(const QString &widget, const QColor &outline, const QColor &focused) const;
    [[nodiscard]] static const MineAccountStyle &standard();
};
