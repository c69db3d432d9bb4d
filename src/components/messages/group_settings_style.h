#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Colours and metrics of the group settings screen: its cards, the member preview, the member and admin sheets,
// the name and notice sheets and the QR code dialog.
struct GroupSettingsStyle final {
    QColor pageBackground; // between the cards
    QColor card; // the cards, sheets and the QR capture area
    QColor cardBorder; // the cards' and the QR box's light border
    QColor ink;
    QColor muted; // member labels, the validity line, empty values
    QColor danger; // the last action row
    QColor accent; // switches' spinner, the selection ring, the invite "+"
    QColor onAccent; // the selection check mark
    QColor avatarPlaceholder; // light green behind a member without a picture
    QColor avatarGlyph;
    QColor inviteCircle; // behind the invite tile's "+"
    QColor handle; // the sheets' drag handle
    QColor barrier; // black at 48 %
    QColor qrInk; // the QR modules
    NuvoTextStyle sectionTitle; // "群成员 (N)"
    NuvoTextStyle memberLabel; // 11 px under each preview avatar
    NuvoTextStyle rowTitle;
    NuvoTextStyle rowSubtitle; // the role line of the member sheet
    NuvoTextStyle actionLabel; // 14 px medium
    NuvoTextStyle sheetTitle;
    NuvoTextStyle message; // centred texts of the loading, unavailable and error views
    NuvoTextStyle qrName;
    NuvoTextStyle qrValidity;
    NuvoTextStyle counter; // "n/30" beside the name field
    int pageInset = 16;
    int cardGap = 12;
    int cardRadius = 16;
    int cardPadding = 12;
    int rowMinHeight = 44;
    int previewGap = 16; // header to grid, and between grid rows
    int previewColumnGap = 4;
    int previewMinCell = 44;
    int previewMaxColumns = 5;
    int previewLabelChars = 5;
    int previewAvatarBox = 44;
    int previewAvatarRadius = 20;
    int memberRowHeight = 64;
    int memberRowAvatarRadius = 20;
    int dividerIndent = 16;
    int smallAvatar = 24; // the admins row
    int smallAvatarStep = 18;
    int groupAvatar = 32;
    int groupAvatarRadius = 8;
    int qrIcon = 16;
    int switchSpinner = 16;
    int selectionIndicator = 20;
    int sheetPadding = 20;
    int sheetGap = 14;
    int sheetCornerRadius = 16;
    int handleWidth = 36;
    int handleHeight = 4;
    int fieldHeight = 44;
    int noticeFieldHeight = 120;
    int buttonHeight = 44;
    int spinnerSize = 28;
    qreal spinnerStroke = 2.5;
    int retryWidth = 120;
    int dialogMaxWidth = 310;
    int dialogPadding = 20;
    int qrBox = 200;
    int qrBoxPadding = 16;
    int qrBoxRadius = 12;
    int qrQuietMargin = 8;
    qreal qrPixelRatio = 3.0;
    qreal allMembersHeight = 0.78;
    qreal adminSheetHeight = 0.8;

    [[nodiscard]] static const GroupSettingsStyle &standard();
};
