#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QMargins>

// Looks of the conversation screen's frame: the header, the group notice banner, the input restriction strip,
// the error view, the history header and the new-messages button, in logical pixels.
struct ConversationFrameStyle final {
    // Header.
    int headerHeight = 56;
    QMargins headerPadding { 4, 0, 4, 0 };
    int headerButtonSize = 44;
    int headerIconSize = 22;
    int headerSpinnerSize = 18;
    int headerSpinnerStroke = 2;
    QColor headerBackground;
    QColor headerIcon;
    QColor headerDivider;
    NuvoTextStyle headerTitle;
    NuvoTextStyle headerStatus;

    // Group notice banner.
    QMargins noticeMargins { 12, 8, 12, 8 };
    QMargins noticePadding { 10, 8, 12, 8 };
    int noticeRadius = 10;
    int noticeIconSize = 16;
    int noticeSpacing = 8;
    QColor noticeBackground;
    QColor noticeIcon;
    NuvoTextStyle noticeText;

    // Input restriction strip and the offline notice.
    QMargins restrictionPadding { 16, 10, 16, 10 };
    QColor restrictionBackground;
    NuvoTextStyle restrictionText;
    QMargins offlineNoticeMargins { 12, 8, 12, 8 };
    int offlineNoticeSpacing = 8;
    NuvoTextStyle slowSendText;
    QMargins slowSendPadding { 16, 4, 16, 4 };

    // Error view.
    int errorIconSize = 56;
    int errorSpacing = 14;
    int errorSideInset = 32;
    QColor errorIcon;
    NuvoTextStyle errorText;

    // Progress and history header.
    int spinnerSize = 28;
    int spinnerStroke = 3;
    int historySpinnerSize = 16;
    int historySpinnerStroke = 2;
    int historyHeaderHeight = 36;
    QColor spinner;
    NuvoTextStyle historyText;

    // The "N 条新消息" button floating over the timeline's lower right corner.
    int newMessagesInset = 16;
    int newMessagesHeight = 34;
    int newMessagesRadius = 17;
    int newMessagesIconSize = 14;
    QColor newMessagesBackground;
    NuvoTextStyle newMessagesText;

    QColor pageBackground;
    // The widest the messages and the composer grow; a wider window shows the page background at both sides.
    int contentMaxWidth = 760;

    [[nodiscard]] static const ConversationFrameStyle &standard();
};
