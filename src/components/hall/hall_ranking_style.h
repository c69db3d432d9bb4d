#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks and metrics of the hall of fame's ranked cards and its page, in logical pixels.
struct HallRankingStyle final {
    QColor pageBackground;
    int listMargin = 16;
    int cardGap = 8;
    int cardRadius = 12;
    int cardPadding = 12;
    QColor cardBackground;
    QColor cardBorder;
    qreal medalFillAlpha = 0.045;
    qreal medalBorderAlpha = 0.35;
    int rankColumn = 24;
    int medalSize = 18;
    NuvoTextStyle medalRank; // 20 px bold
    NuvoTextStyle plainRank; // 16 px regular
    int avatarSize = 56;
    QColor avatarPlaceholder; // pale green
    QColor avatarGlyph;
    NuvoTextStyle name; // 15 px semi-bold
    NuvoTextStyle tag; // 11 px, on a pale box
    QColor tagBackground;
    NuvoTextStyle loginLabel; // 12 px accent
    NuvoTextStyle metricCount; // 16 px semi-bold
    QColor metricHighlight; // the app's green
    NuvoTextStyle metricLabel; // grey 12 px
    NuvoTextStyle intro; // grey 12 px
    NuvoTextStyle activity; // grey 12 px
    NuvoTextStyle postLink; // 12 px accent
    int followWidth = 64;
    int followHeight = 30;
    QColor followFill;
    QColor followText;
    QColor followingBorder;
    QColor followingText;
    NuvoTextStyle followLabel; // 13 px medium
    int lineGap = 4;
    // Quick sorts and notices.
    QColor quickSelected;
    QColor quickSelectedText;
    QColor quickIdle;
    QColor quickIdleText;
    int quickMinHeight = 44;
    int quickGap = 8;
    NuvoTextStyle notice; // grey 12 px

    // Rank 1 0xFFD97706, 2 0xFF607582, 3 0xFFAD642E, others 0xFF6C726E.
    [[nodiscard]] static QColor rankColor(int rank);
    [[nodiscard]] static const HallRankingStyle &standard();
};
