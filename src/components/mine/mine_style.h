#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QMargins>
#include <QSize>
#include <QString>

// Looks of the mine tab and the screens below it, in logical pixels: one palette and the metrics every group
// shares, then what only the settings-style views, the mine tab or the profile and account screens use.
struct MineStyle final {
    QColor ink; // titles and body text
    QColor muted; // subtitles, values, hints
    QColor faint; // chevrons of airy rows
    QColor hairline; // card borders, dividers, skeleton bars
    QColor brand; // switch track, notices, the creator mark, the selected choice
    QColor danger; // destructive titles and errors
    QColor surface; // cards, compact rows, app bar, sheets
    QColor pageBackground; // behind the cards of a page
    QColor pressHighlight; // a pressed row or card
    QColor sheetBarrier; // behind an open sheet
    int cardRadius = 12; // every card of the client
    qreal noticeTint = 0.08; // a notice's ground, as a share of its colour

    // The settings-style views (cards, setting rows, compact switch, notice, badge, detail frame). Compact is
    // the dense layout nearly every row uses; the airy layout is for a few headers.
    struct Settings final {
        qreal disabledValueOpacity = 0.65; // a disabled row's value

        // MineSectionCard.
        int cardBorder = 1;

        // MineSettingRow.
        int compactMinHeight = 44;
        int airyMinHeight = 58;
        int compactVerticalInset = 6;
        int airyVerticalInset = 12;
        int defaultHorizontalInset = 16;
        int leadingBoxWidth = 28;
        int leadingGap = 10;
        int subtitleGap = 3;
        int trailingGap = 12;
        int compactChevronGap = 4;
        int airyChevronGap = 6;
        int chevronSize = 16;
        int spinnerSize = 16;
        int spinnerStroke = 2;
        qreal compactTrailingShare = 0.4; // the value takes at most this share of a compact row
        NuvoTextStyle compactTitle;
        NuvoTextStyle airyTitle;
        NuvoTextStyle compactSubtitle;
        NuvoTextStyle airySubtitle;
        NuvoTextStyle compactValue;
        NuvoTextStyle airyValue;
        NuvoTextStyle tooltip;
        QColor tooltipBackground;
        int tooltipRadius = 12;

        // MineCompactSwitch and MineSettingSwitchRow.
        QSize switchLayoutBox { 60, 44 };
        QSize switchStandaloneFootprint { 48, 44 };
        QSize switchEmbeddedFootprint { 40, 28 };
        QSize switchTrack { 38, 23 }; // the native track scaled to 74 %
        int switchThumbInset = 3;
        QColor switchInactiveTrack;
        QColor switchThumb;
        QColor switchDisabledTrack;
        QSize switchRowTrailingBox { 60, 28 };

        // MineInlineNotice.
        int noticeRadius = 12;
        int noticePadding = 12;
        int noticeIconSize = 18;
        int noticeGap = 8;
        int noticeFontSize = 13;
        qreal noticeLineHeight = 1.4;

        // MineStatusBadge.
        qreal badgeTint = 0.10;
        int badgeRadius = 12;
        QMargins badgePadding { 9, 4, 9, 4 };
        int badgeFontSize = 12;
        int badgeFontWeight = 600;

        // MineCardDivider.
        int dividerIndent = 18;
        int dividerThickness = 1;

        // MineDetailScaffold.
        int appBarHeight = 48;
        int appBarDivider = 1;
        int appBarLeadingWidth = 48;
        int appBarIconSize = 24;
        int defaultActionInset = 8; // at the right side only
        NuvoTextStyle appBarTitle;

        // The value text's tooltip: an ink bubble with white text.
        [[nodiscard]] QString tooltipStyleSheet() const;
    };

    // The mine tab: its headers, counters, entries, notices and the CoBo ID and QR views.
    struct Home final {
        int pageInset = 16; // left and right of the scrolling column
        int sectionGap = 12;
        int progressHeight = 2;
        int actionsBarHeight = 44;

        int avatarSize = 72; // scaled with the text, up to the two limits below
        int avatarMaxProfile = 108;
        int avatarMaxCreator = 128;
        int avatarDecodeSize = 256;
        int headerGap = 14;
        int identityLineGap = 4;
        int identityMinWidth = 160; // the CoBo_ID line shows this much before it cuts
        int qrButtonSize = 36;
        int qrIconSize = 22;
        int copyIconSize = 14;
        int verifiedMarkSize = 20;
        int bioLines = 2;
        int pillRadius = 10;
        QMargins pillPadding { 8, 2, 8, 2 };
        int statHeight = 52;
        int statDividerHeight = 24;

        int skeletonHeight = 12;
        int skeletonRadius = 6;
        int skeletonWideWidth = 140;
        int skeletonNarrowWidth = 90;

        int quickGap = 8;
        int quickMinWidth = 60; // times the text scale
        int quickHeight = 67; // times the text scale when it is above 1
        int quickIconSize = 20;
        int quickRadius = 12;

        int cardPadding = 14;
        int centerButtonIconSize = 18;

        int errorIconSize = 28;
        qreal spinnerStroke = 2.5;

        int qrDialogMaxWidth = 310;
        int qrAreaSize = 200;
        int qrCodeSize = 176;
        qreal qrPixelRatio = 3.0;
        int qrBorder = 1;
        int dialogPadding = 22;

        int sheetPadding = 20;
        int sheetHandleWidth = 36;
        int sheetHandleHeight = 4;
        int sheetCornerRadius = 16;
        int coboIdMaxLength = 20;

        NuvoTextStyle nickname; // 20 bold
        NuvoTextStyle identity; // the CoBo_ID line
        NuvoTextStyle bio;
        NuvoTextStyle pill;
        NuvoTextStyle statCount;
        NuvoTextStyle statLabel;
        NuvoTextStyle quickLabel;
        NuvoTextStyle quickCount;
        NuvoTextStyle cardTitle;
        NuvoTextStyle body; // notices, hints
        NuvoTextStyle errorTitle;
        NuvoTextStyle dialogTitle;
        NuvoTextStyle sheetTitle;
        NuvoTextStyle action; // the top actions and text buttons
    };

    // The profile and account screens: their sheets, wheels, rows and the blocklist.
    struct Account final {
        QColor warmField; // the filled background of the sheets' fields
        QColor warmOutline; // the bio field's outline, at rest and focused
        QColor avatarGround; // behind a missing avatar's initial
        QColor veil; // over the avatar of the edit page
        // Sheets.
        int sheetTopRadius = 24;
        QMargins sheetPadding { 16, 10, 16, 20 };
        QSize handle { 38, 4 };
        int handleGap = 16;
        int titleGap = 20;
        int buttonGap = 12;
        int fieldRadius = 10;
        int fieldPadding = 14;
        NuvoTextStyle sheetTitle;
        NuvoTextStyle body;
        NuvoTextStyle caption;
        NuvoTextStyle sectionLabel;
        NuvoTextStyle rowTitle;
        NuvoTextStyle counter;
        NuvoTextStyle error;
        // Choice rows.
        int choiceMinHeight = 44;
        int choiceScrollHeight = 250;
        int radioSize = 18;
        // Wheels.
        int birthdayWheelsHeight = 190;
        int regionWheelsHeight = 210;
        int wheelItemHeight = 38;
        QSize selectionBand { 106, 38 };
        int selectionRadius = 8;
        NuvoTextStyle wheelSelected;
        NuvoTextStyle wheelNear;
        NuvoTextStyle wheelFar;
        // The edit page's avatar header.
        int avatarHeaderHeight = 154;
        int avatarSize = 80;
        int avatarCaptionGap = 10;
        // Rows of the blocklist and the login devices.
        int blockedRowHeight = 68;
        int blockedAvatarSize = 40;
        int candidateAvatarSize = 44;
        int rowInset = 16;
        int rowGap = 12;
        QSize smallButton { 64, 30 };
        int deviceRowHeight = 76;
        int sectionLabelHeight = 44;
        int aboutMaxWidth = 560;
        // Spinners and icons.
        int spinnerSize = 22;
        qreal spinnerStroke = 2.0;
        int iconSize = 20;
        int retryGap = 12;
        int visibilityRowHeight = 52;
        int logoSize = 80;
        int wordmarkWidth = 110;

        [[nodiscard]] QString fieldStyleSheet(const QString &widget, const QColor &outline, const QColor &focused) const;
    };

    Settings settings;
    Home home;
    Account account;

    [[nodiscard]] static const MineStyle &standard();
};
