#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of a chat's settings: the page of one friend's chat, the remark sheet and the clear-history dialog that
// the group settings share.
struct ChatSettingsStyle final {
    QColor pageBackground; // between the white sections
    QColor surface; // app bar, sections, sheet, dialog card
    QColor ink;
    QColor muted;
    QColor divider;
    QColor danger; // "加入黑名单", "删除好友", "确认清空"
    QColor dangerDisabled; // "删除好友" while busy
    QColor onDanger;
    QColor accent; // the loading spinner
    QColor handle; // the sheet's grab handle
    QColor avatarPlaceholder; // light green behind the person icon
    QColor avatarGlyph;
    QColor trashCircle; // pale red behind the dialog's trash icon
    QColor sheetBarrier; // black at 45 %
    QColor dialogBarrier; // black at 48 %
    NuvoTextStyle displayName;
    NuvoTextStyle rowText;
    NuvoTextStyle removeLabel; // "删除好友"
    NuvoTextStyle sheetTitle;
    NuvoTextStyle description; // the small grey text of the sheet
    NuvoTextStyle dialogTitle;
    NuvoTextStyle dialogText;
    NuvoTextStyle message; // the centred texts of the loading, ended and error views
    int spinnerSize = 28;
    qreal spinnerStroke = 2.5;
    int retryWidth = 120;
    int sectionGap = 10;
    int avatarSize = 62;
    int avatarRadius = 12;
    int headerPadding = 20;
    int headerNameGap = 10;
    int pageInset = 16;
    int removeButtonHeight = 46;
    int sheetPadding = 20;
    int sheetGap = 14;
    int sheetHandleWidth = 36;
    int sheetHandleHeight = 4;
    int sheetCornerRadius = 16;
    int fieldHeight = 52;
    int buttonHeight = 52;
    int remarkMaxLength = 64;
    int dialogMaxWidth = 310;
    int dialogPadding = 22;
    int dialogIconCircle = 56;
    int dialogIcon = 26;
    int dialogButtonHeight = 40;
    int dialogGap = 12;

    [[nodiscard]] static const ChatSettingsStyle &standard();
};
