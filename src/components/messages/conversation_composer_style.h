#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QString>

// Looks of the conversation composer and the views in it (emoji panel, mention panel, attachment draft), in
// logical pixels.
struct ConversationComposerStyle final {
    // The composer's area.
    QColor background;
    QColor topBorder;
    QMargins areaPadding { 12, 8, 12, 8 };
    int rowSpacing = 8;
    int inputMinLines = 1;
    int inputMaxLines = 4;
    int inputRadius = 18;
    QMargins inputPadding { 12, 7, 4, 7 };
    QColor inputBackground;
    QColor inputBorder;
    QColor inputFocusBorder;
    NuvoTextStyle input;
    QColor inputHint;
    QColor icon;
    QColor iconDisabled;
    int iconSize = 22;
    int iconButtonSize = 32;
    QSize sendButton { 58, 36 };
    int sendButtonRadius = 18;
    QColor sendButtonBackground;
    QColor sendButtonDisabled;
    NuvoTextStyle sendButtonLabel;
    int attachButtonSize = 36;
    int spinnerSize = 16;
    int spinnerStroke = 2;
    int defaultPanelHeight = 264;
    int panelCeilingReserve = 180;
    int maxPanelHeight = 400;

    // Voice status strip.
    NuvoTextStyle voiceStatus;
    QColor voiceStatusBackground;
    QColor voiceWarning;
    QColor voiceWarningBackground;

    // Reply bar.
    QColor replyBackground;
    QColor replyAccent;
    int replyAccentWidth = 3;
    NuvoTextStyle replyTitle;
    NuvoTextStyle replyText;

    // Attachment menu and draft.
    QPoint attachmentMenuOffset { -152, -4 };
    int attachmentMenuWidth = 188;
    int attachmentMenuRowHeight = 44;
    int thumbnailSize = 36;
    int thumbnailRadius = 5;
    QColor thumbnailTint;
    NuvoTextStyle draftName;
    NuvoTextStyle draftSize;
    QColor draftBackground;
    int draftRadius = 10;
    int attachmentActionSize = 56;
    int attachmentActionGap = 16;
    NuvoTextStyle attachmentActionLabel;

    // Drop overlay.
    QColor dropOverlay;
    QColor dropBorder;
    int dropBorderWidth = 2;
    NuvoTextStyle dropText;

    // Emoji panel.
    QString emojiFamily; // the system's colour emoji font, empty when none is installed
    NuvoTextStyle emojiHeader;
    int emojiPadding = 8;
    int emojiMinCellHeight = 48;
    int emojiFontSize = 28;
    int emojiCellExtra = 20; // cell height beyond the emoji's size
    int emojiCellWidthExtra = 16; // widest cell beyond its height
    qreal emojiGridWindowShare = 0.28;
    int emojiGridMaxHeight = 216;
    QColor emojiHover;

    // Mention panel.
    int mentionMaxHeight = 244;
    int mentionStatusHeight = 68;
    int mentionRowHeight = 54;
    int mentionAvatarSize = 36;
    int mentionRadius = 12;
    int mentionShadowBlur = 16; // the raised surface (elevation 8)
    QColor mentionShadow;
    QColor mentionSurface;
    QColor mentionDivider;
    QColor mentionHover;
    NuvoTextStyle mentionName;
    NuvoTextStyle mentionRole;
    NuvoTextStyle mentionStatus;
    QColor mentionHighlightText;
    QColor mentionHighlightBackground;

    [[nodiscard]] static const ConversationComposerStyle &standard();
};
