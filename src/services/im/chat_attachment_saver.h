#pragma once

#include "models/im/chat_attachment_save_request.h"
#include "services/im/save_location_chooser.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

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
