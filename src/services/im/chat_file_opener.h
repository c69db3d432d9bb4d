#pragma once

#include <QString>

#include <optional>

// What happened when a received file was handed to the system's default application.
struct ChatFileOpenResult final {
    // "done" on success; "fileNotFound" or "noAppToOpen" otherwise.
    QString type;
    QString message;
};

// None for an empty path (nothing done); the caller treats any type but "done" as a failure.
[[nodiscard]] std::optional<ChatFileOpenResult> openChatFile(const QString &localPath);
