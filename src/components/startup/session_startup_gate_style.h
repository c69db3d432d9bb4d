#pragma once

#include <QColor>
#include <QFont>

class NuvoTheme;

// Looks of the start-up gate's spinner and failure pages, in logical pixels.
struct SessionStartupGateStyle final {
    QColor background; // the page behind everything
    QColor spinner;
    QColor message; // the failure message
    QFont messageFont;
    int logoSize = 80;
    int spinnerSize = 32;
    qreal spinnerStroke = 3;
    int logoToContent = 32; // from the brand mark to the spinner or the message
    int messageToActions = 16;
    int actionSpacing = 4;
    int messageMaxWidth = 280;
    int horizontalPadding = 32;

    [[nodiscard]] static SessionStartupGateStyle fromTheme(const NuvoTheme &theme);
};
