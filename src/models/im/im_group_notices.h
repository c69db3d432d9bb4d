#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Notices a group message may carry. Neither is ever stored in the chat read cache.

// A trusted screen-capture notice of a group, checked against the group's capture context.
struct ImGroupCaptureNotice final {
    QString eventId;
    QString actorUserId; // the actor's platform user id, decimal digits
    QString actorDisplayName;
    QString captureType; // "screenshot", "screenshot_possible", "recording_visible" or "capture_visible"

    // "<name> 正在截屏" for a screenshot, else "<name> 正在录屏中"; the name is `displayName` when given (the
    // viewer's remark for the actor), else the name the service gave.
    [[nodiscard]] QString label(const std::optional<QString> &displayName = std::nullopt) const;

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

    // Names a person from their chat user id and the nickname the notice carries.
    using NameOf = std::function<QString(const QString &imUserId, const QString &nickname)>;

    // "A 将 B、C 设为管理员", "A 取消了 B 的管理员身份" or "A 将群主转让给了 B", each person named by `nameOf`.
    [[nodiscard]] QString label(const NameOf &nameOf) const;

    friend bool operator==(const ImGroupManagementNotice &, const ImGroupManagementNotice &) = default;
};
