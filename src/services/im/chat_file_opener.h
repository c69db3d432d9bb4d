#pragma once

#include <QString>

#include <optional>

class DesktopOpener;

// What happened when a received file was handed to the system's default application.
struct ChatFileOpenResult final {
    // "done" on success; "fileNotFound" or "noAppToOpen" otherwise.
    QString type;
    QString message;
};

// Whether handing the file to the desktop may run it as a program: executables, installers, scripts and
// desktop entries by their type (a trailing dot or blank, which Windows ignores, does not hide one), and any
// file that carries an executable bit or starts with "#!". Links are judged by what they point to.
[[nodiscard]] bool chatFileMayRunCode(const QString &localPath);

// None for an empty path (nothing done); the caller treats any type but "done" as a failure. Never changes the
// file's permissions.
[[nodiscard]] std::optional<ChatFileOpenResult> openChatFile(const QString &localPath, DesktopOpener &opener);
