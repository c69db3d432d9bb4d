#pragma once

#include "async/cancel_token.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

// One received attachment to fetch into the user's private cache folder (see ChatAttachmentCache).
struct ChatAttachmentDownload final {
    QUrl url;
    // The user's cache folder; the file lands there under attachmentFileName(fileName).
    QString directory;
    QString fileName;
    // The file or image limit of ImMessageConfig; a body of exactly this size passes.
    qint64 maxBytes = 0;
    CancelTokenPtr cancelToken;
    // Polled every 100 ms and before every chunk; false stops the download with "保存已取消".
    std::function<bool()> isActive;
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds receiveTimeout{120000};
    // The whole download, however fast the bytes arrive.
    std::chrono::milliseconds totalTimeout{120000};
    // Test-only: lets a loopback test server answer over plain http. Never set outside tests.
    bool allowLoopbackHttpForTests = false;
    // Admits plain http from any host too (a chat image a sender linked over http).
    bool allowPlainHttp = false;
};

// Attachments come only from https URLs with a host; allowPlainHttp admits http URLs with a host, the test-only
// flag http://127.0.0.1. No other scheme is ever fetched.
[[nodiscard]] bool isAllowedAttachmentUrl(
    const QUrl &url, bool allowLoopbackHttpForTests = false, bool allowPlainHttp = false);

// Streams the body to a temporary file in the folder, bounded by maxBytes, and renames it to its final name
// (replacing an older copy) only when the whole body arrived. Every failure removes the partial file.
// Returns the final path. Throws ClientError ("附件地址无效" before any connection, "保存已取消", "附件为空",
// "图片超过保存大小限制", storage), HttpError for connection, time-out and status failures, and
// CancelledError when the token fires.
QCoro::Task<QString> downloadChatAttachmentFile(ChatAttachmentDownload request);
