#pragma once

#include <QColor>
#include <QFont>

// Metrics and colours of the notification screens' rows, badges and views.
struct NotificationStyle final {
    int rowMinHeight = 60;
    int rowHorizontalPadding = 16;
    int rowVerticalPadding = 12;
    int badgeSize = 40; // the round kind badge of a notice row, the cover square of an announcement row
    int glyphSize = 22;
    int columnSpacing = 12;
    int lineSpacing = 4;
    int unreadDotSize = 9;
    int chipHorizontalPadding = 8;
    int chipVerticalPadding = 2;
    int chipRadius = 6;
    int footerGap = 12;
    int emptyCircle = 64;
    int emptyGlyph = 30;
    int errorIcon = 44;
    int cardRadius = 12;
    int headerGlyphCircle = 48;
    QColor rowBackground; // white row of a notice
    QColor divider; // thin line between two rows
    QColor title; // notice title
    QColor text; // notice text
    QColor muted; // time text and grey texts
    QColor unreadDot; // amber dot of an unread notice
    QColor announcementDot; // green dot of an unread announcement
    QColor accentGreen; // the notification screens' green: empty view glyph, read-all action
    QColor cardBorder; // thin light border of announcement cards
    QColor pageBackground;
    QFont titleFont;
    QFont titleReadFont;
    QFont textFont;
    QFont emphasisFont;
    QFont smallFont;
    QFont chipFont;

    [[nodiscard]] static const NotificationStyle &standard();
};
