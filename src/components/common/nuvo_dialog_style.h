#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QPointF>
#include <QString>

// Looks of the dialog surface, the alert's badge, texts and restyled buttons, in logical pixels.
struct NuvoDialogStyle final {
    // Surface.
    QColor surface;
    QColor shadow;
    QColor barrier;
    QColor lightBarrier; // for questions asked in the middle of a form
    QPointF shadowOffset { 0, 4 }; // elevation 8
    int shadowBlur = 12;
    int windowInset = 24;
    int cornerRadius = 16;
    int maxWidth = 310;
    int contentPadding = 24;

    // Alert.
    QColor accent;
    QColor destructiveAccent;
    int badgeSize = 48;
    qreal badgeOpacity = 0.1;
    int badgeIconSize = 22;
    int badgeGap = 20;
    NuvoTextStyle title;
    int titleGap = 8;
    NuvoTextStyle message;
    int actionsGap = 20;
    int actionSpacing = 8;

    // Restyled actions: the last is filled in the accent, the others outlined; an action of its own look is
    // outlined in the accent or a text button in textActionForeground.
    int actionFontSize = 14;
    int actionFontWeight = 600;
    int actionHorizontalPadding = 12;
    int actionVerticalPadding = 10;
    int actionMinHeight = 40;
    int actionRadius = 8;
    QColor primaryForeground;
    QColor secondaryBackground;
    QColor secondaryForeground;
    QColor secondaryBorder;
    QColor textActionForeground; // the kit's text buttons: accent green, also in a destructive dialog

    [[nodiscard]] QString primaryActionStyleSheet(const QColor &accentColor) const;
    [[nodiscard]] QString secondaryActionStyleSheet() const;
    [[nodiscard]] QString outlinedActionStyleSheet(const QColor &accentColor) const;
    [[nodiscard]] QString textActionStyleSheet() const;
    [[nodiscard]] static const NuvoDialogStyle &standard();
};
