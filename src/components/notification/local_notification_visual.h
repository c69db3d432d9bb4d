#pragma once

#include <QColor>
#include <QString>

// The glyph family of a notification.
enum class LocalNotificationIconKind {
    announcement,
    activity,
    comment,
    like,
    follow,
    security,
    moderation,
    chatGroup,
    interaction,
    readAll,
    generic,
    membership,
};

// The look of one kind of notification: glyph, badge and glyph colours, and the category label (also the
// accessible name of the icon).
struct LocalNotificationVisual final {
    LocalNotificationIconKind kind = LocalNotificationIconKind::generic;
    QColor background;
    QColor foreground;
    QString label;

    // The visual of a type or event name, trimmed and compared in lower case; anything unknown is "通用通知".
    [[nodiscard]] static LocalNotificationVisual fromType(const QString &typeOrEvent);
    // The notification center's own mark-all-read action.
    [[nodiscard]] static LocalNotificationVisual readAll();

    friend bool operator==(const LocalNotificationVisual &, const LocalNotificationVisual &) = default;
};
