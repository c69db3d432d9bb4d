#pragma once

#include "async/cancel_token.h"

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
