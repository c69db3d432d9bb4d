#pragma once

#include "components/notification/local_notification_visual.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct NotificationItem;

// One run of a notice's text: plain or emphasised.
struct NotificationTextRun final {
    QString text;
    bool emphasised = false;

    friend bool operator==(const NotificationTextRun &, const NotificationTextRun &) = default;
};

// The outcome of a notice's event: the status chip's label and colour and the phrases its text emphasises.
struct NotificationPresentation final {
    std::optional<QString> statusLabel;
    QColor statusColor;
    QStringList highlights;

    // Compared exactly with the event type; anything unknown has no status, grey.
    [[nodiscard]] static NotificationPresentation forItem(const NotificationItem &item);
    // The visual of the event type (else the type), tinted with the status colour when there is a status.
    [[nodiscard]] static LocalNotificationVisual visualFor(const NotificationItem &item);
    // The notice's text cut into runs: the status phrases and the actor's name emphasised.
    [[nodiscard]] static QList<NotificationTextRun> textRuns(const NotificationItem &item);
    [[nodiscard]] static QList<NotificationTextRun> textRuns(const QString &text, const QStringList &phrases);
    // The chip's text colour: green on green, else the dark text colour.
    [[nodiscard]] QColor statusTextColor() const;
};
