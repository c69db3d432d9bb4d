#pragma once

#include <QColor>
#include <QFont>

// Looks of the previews under a message text: the web page card and the share card, on my bubbles (dark) or
// others' (light).
struct ChatPreviewStyle final {
    QFont siteFont; // small, semi-bold
    QFont webTitleFont; // body size, semi-bold
    QFont smallFont; // description, host
    QFont shareTitleFont; // 14 px, semi-bold
    QFont shareSubtitleFont; // 12 px
    QFont shareFooterFont; // small
    QColor webBackground;
    QColor webBar;
    QColor webSite;
    QColor webTitle;
    QColor webMuted; // description and host
    QColor shareBackground;
    QColor shareHover; // laid over the card while hovered or pressed
    QColor shareFocus; // the focus ring
    QColor shareTitle;
    QColor shareSubtitle;
    QColor shareFooter;
    int gapAbove = 8; // between the message text and a preview
    int webRadius = 12;
    int webBarWidth = 3;
    int webPadding = 10;
    int webLineGap = 2;
    int shareRadius = 16;
    int sharePadding = 12;
    int shareTextGap = 4;
    int shareThumbnailGap = 8;
    int shareThumbnail = 56;
    int shareThumbnailRadius = 12;
    int shareFooterGap = 8;
    int focusWidth = 2;

    [[nodiscard]] static ChatPreviewStyle forBubble(bool mine, const QColor &accent = QColor());
};
