#pragma once

#include "async/cancel_token.h"
#include "services/im/save_location_chooser.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// One received file or image to save where the user picks.
struct ChatAttachmentSaveRequest final {
    QString fileName;
    bool isImage = false;
    QUrl url;
    // Asked before the bytes are fetched, after, and once the place is chosen; false ends the save quietly.
    std::function<QCoro::Task<bool>()> canWrite;
    std::function<bool()> isActive;
    // The message's own copy, used instead of the URL when present.
    QString localPath;
    // Below the configured image or file limit when a caller saves less (the post album's 10 MiB).
    std::optional<qint64> maxBytes;
    CancelTokenPtr cancelToken;
    bool allowLoopbackHttpForTests = false;
    // Lets the download come over plain http as well as https (images saved from a message).
    bool allowPlainHttp = false;
};

// Where a save downloads to and which limit bounds it: the user's private folder, and ImMessageConfig's
// image or file limit.
struct ChatAttachmentSaveContext final {
    QString cacheDirectory;
    qint64 imageMaxBytes = 0;
    qint64 fileMaxBytes = 0;
    SaveLocationChooser chooseLocation;
};

// True only when the file was written completely. False when canWrite refused or the user cancelled.
// Throws the download's failures and ClientError "图片超过保存大小限制" / "不支持的图片格式" / storage, the
// latter also when the chosen place could not be written: a failed write never reads as a cancel.
QCoro::Task<bool> saveChatAttachment(ChatAttachmentSaveRequest request, ChatAttachmentSaveContext context);
