#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QMargins>
#include <QString>

class QLabel;
class QWidget;

// Looks of the member picker and the group invitation screens, in logical pixels; colours come from the theme's
// tokens.
struct GroupInviteePickerStyle final {
    QColor pageBackground;
    QColor surface;
    QColor divider;
    QColor avatarPlaceholder;
    QColor avatarIcon;
    QColor check; // a ticked box
    QColor checkBorder;
    QColor chevron;
    QColor errorText; // a hint over the limit
    QColor warningText; // exclusions still syncing or partly failed
    QColor accent; // filled buttons, the border of a progress card that can enter
    QColor onAccent;
    QColor noteBox; // behind an invitation's note

    int contentMaxWidth = 720;
    int pageInset = 16;
    int cardRadius = 12;
    int cardPadding = 12;
    int gap = 10;
    int rowHeight = 56;
    int headerHeight = 28;
    QMargins rowPadding { 16, 8, 16, 8 };
    int checkSize = 20;
    int avatarSize = 36;
    int groupAvatarSize = 32;
    int avatarIconSize = 20;
    int searchHeight = 40;
    int chevronSize = 16;
    int invitationAvatarSize = 44;
    int buttonHeight = 32;
    int buttonRadius = 16;
    int badgeRadius = 9;
    int accentBarWidth = 4;

    NuvoTextStyle name;
    NuvoTextStyle note; // "已从管理群选择", counts, hints
    NuvoTextStyle header; // section letters
    NuvoTextStyle cardTitle;
    NuvoTextStyle body;

    [[nodiscard]] static const GroupInviteePickerStyle &standard();

    // A card of the picker: the surface, rounded, behind the widget named `name` (which it is given).
    void makeCard(QWidget *card, const QString &name) const;
    // A plain, wrapping label in the text style, named `name`.
    [[nodiscard]] static QLabel *label(const NuvoTextStyle &text, const QString &name, QWidget *parent = nullptr);
};
