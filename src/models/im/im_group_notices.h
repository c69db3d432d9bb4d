#pragma once

#include <QList>
#include <QString>

// Notices a group message may carry. Neither is ever stored in the chat read cache.

// A trusted screen-capture notice of a group, checked against the group's capture context.
struct ImGroupCaptureNotice final {
    QString eventId;
    QString actorUserId; // the actor's platform user id, decimal digits
    QString actorDisplayName;
    QString captureType; // "screenshot", "screenshot_possible", "recording_visible" or "capture_visible"

    friend bool operator==(const ImGroupCaptureNotice &, const ImGroupCaptureNotice &) = default;
};

// The capture events that older devices send (version 1 payloads).
enum class ImGroupCaptureEventType { Screenshot, RecordingStarted, RecordingStopped };

struct ImGroupNoticePerson final {
    QString imUserId;
    QString nickname;

    friend bool operator==(const ImGroupNoticePerson &, const ImGroupNoticePerson &) = default;
};

// A group management event: administrators set or removed, or the owner changed.
struct ImGroupManagementNotice final {
    QString kind; // "admin", "member" or "transfer"
    ImGroupNoticePerson actor;
    QList<ImGroupNoticePerson> targets;

    friend bool operator==(const ImGroupManagementNotice &, const ImGroupManagementNotice &) = default;
};
