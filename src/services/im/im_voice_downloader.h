#pragma once

#include "async/cancel_token.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// One received voice file to fetch into the user's private chat attachment folder (ChatAttachmentCache).
struct ImVoiceDownload final {
    QUrl url;
    QString directory; // the user's cache folder
    QString baseName; // the file name without extension, e.g. "im-voice-" and a digest
    qint64 maxBytes = 0; // the voice limit of ImMessageConfig
    CancelTokenPtr cancelToken;
    std::function<bool()> isActive;
    // Test-only: lets a loopback test server answer over plain http. Never set outside tests.
    bool allowLoopbackHttpForTests = false;
};

namespace ImVoiceDownloader {

// The extensions a cached voice may carry, in the order they are looked for.
[[nodiscard]] const QStringList &cacheExtensions();

// An earlier usable copy, baseName "." extension in the folder; none when there is none.
[[nodiscard]] std::optional<QString> findCachedVoice(const QString &directory, const QString &baseName);

// Checks a freshly downloaded file: an unusable one is deleted and imVoiceUnavailableError() thrown; a
// usable one is renamed (replacing an older copy) to baseName with the extension its first bytes call for,
// unless nothing matched. Returns where the file is now.
[[nodiscard]] QString adoptDownloadedVoice(const QString &path, const QString &directory, const QString &baseName);

// "im-voice-" and the SHA-256 of the URL, for voices known only by URL.
[[nodiscard]] QString baseNameForUrl(const QUrl &url);

// Reuses a cached copy, or streams the https URL to a temporary file bounded by maxBytes and honouring the
// cancel token, then adopts it (above). Partial files never stay behind. Throws what
// downloadChatAttachmentFile throws, and imVoiceUnavailableError() for a damaged file.
QCoro::Task<QString> download(ImVoiceDownload request);

// The voice playback's remote fetch: download() into the user's folder, named by the URL.
[[nodiscard]] std::function<QCoro::Task<QString>(QUrl url, CancelTokenPtr cancelToken)> playbackFetch(
    QString directory, qint64 maxBytes);

} // namespace ImVoiceDownloader
