#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks and metrics of the conversation timeline: rows, bubbles, dividers and the marks around them, in
// logical pixels.
struct MessageTimelineStyle final {
    // Bubbles: mine are filled with the accent, others' take the tint of the sender's role.
    QColor mineBubble;
    QColor ownerTint;
    QColor ownerBorder;
    QColor adminTint;
    QColor adminBorder;
    QColor memberTint;
    QColor memberBorder;
    QColor ownerAccent; // reply bar, share accent and badge text of the owner
    QColor adminAccent;
    QColor memberAccent; // reply bar and share accent of members
    QColor memberBadgeText;
    QColor ownerName; // the sender line of others' messages from the owner
    QColor replyMineFill; // the reply preview inside my bubble
    QColor replyMineBar;
    QColor replyMemberFill;
    QColor imageFill; // behind a picture while it loads
    QColor avatarFill;
    QColor avatarIcon;
    QColor faintBox; // dividers, system labels and the recall box
    QColor mineText;
    QColor otherText;
    QColor muted; // names, sizes, labels
    QColor warning; // warning notices and the failed mark
    QColor readText;
    QColor waveMine;
    QColor progressTrack;
    QColor progressBar;
    QColor pressOverlay; // a pressed bubble or avatar
    QColor emptyText;

    NuvoTextStyle smallLabel; // 11 px: dividers, names, receipts, sizes
    NuvoTextStyle badge; // 10 px bold
    NuvoTextStyle replyName; // 11 px bold
    NuvoTextStyle fileName; // 14 px bold
    NuvoTextStyle revoking; // 12 px
    NuvoTextStyle empty;

    int avatarSize = 40;
    int avatarGap = 8;
    int indicatorSize = 24;
    int indicatorIconSize = 16;
    int bubblePadding = 12;
    int bubbleRadius = 16;
    int bubbleTightRadius = 4;
    int columnMinWidth = 148;
    int columnMaxWidth = 240;
    int mineTextColumnInset = 80;
    int columnInset = 48;
    int runGap = 8;
    int runEndGap = 16;
    int lastMessageExtra = 24;
    int senderLineGap = 4;
    int senderBadgeGap = 6;
    int dividerPaddingH = 8;
    int dividerPaddingV = 4;
    int dividerRadius = 4;
    int dividerBottom = 16;
    int systemBottom = 16;
    int receiptTop = 4;
    int badgePaddingH = 6;
    int badgePaddingV = 2;
    int badgeRadius = 6;
    int replyMinWidth = 140;
    int replyPaddingH = 9;
    int replyPaddingV = 7;
    int replyRadius = 8;
    int replyBar = 2;
    int replyGap = 8;
    int replyNameGap = 2;
    int imageRadius = 12;
    int imageWideWidth = 220;
    int imageNarrowWidth = 180;
    int localImageDecodeWidth = 640;
    int avatarDecodeSize = 256;
    int avatarDiskSize = 512;
    int voiceIconSize = 18;
    int voiceIconGap = 6;
    int waveGap = 10;
    int waveBarWidth = 2;
    int waveBarSpace = 1;
    int fileIconSize = 32;
    int fileIconGap = 10;
    int draftGap = 4;
    int progressWidth = 100;
    int progressHeight = 3;
    int revokingRadius = 12;
    int spinnerSize = 14;
    int spinnerFrameMs = 80;
    int sidePadding = 12; // between the rows and the view's edges
    int topPadding = 12;
    // Within this distance of the end a change of the viewport's height keeps the view at the end.
    int followEndDistance = 48;
    int bottomGlideMs = 180;
    int locateGlideMs = 240;

    [[nodiscard]] static const MessageTimelineStyle &standard();
};
