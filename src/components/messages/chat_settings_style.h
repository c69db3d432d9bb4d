#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of a chat's settings: the page of one friend's chat and the remark sheet that the group settings share
// (the clear-history dialog is the kit's alert dialog).
struct ChatSettingsStyle final {
    QColor pageBackground; // between the white sections
    QColor surface; // app bar, sections, sheet
    QColor ink;
    QColor muted;
    QColor divider;
    QColor danger; // "加入黑名单", "删除好友"
    QColor dangerDisabled; // "删除好友" while busy
    QColor onDanger;
    QColor accent; // the loading spinner
    QColor handle; // the sheet's grab handle
    QColor avatarPlaceholder; // light green behind the person icon
    QColor avatarGlyph;
    QColor sheetBarrier; // black at 45 %
    NuvoTextStyle displayName;
    NuvoTextStyle rowText;
    NuvoTextStyle removeLabel; // "删除好友"
    NuvoTextStyle sheetTitle;
    NuvoTextStyle description; // the small grey text of the sheet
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

    [[nodiscard]] static const ChatSettingsStyle &standard();
};
