/*
 * Picks at compile time between two versions of the same functions. With the voice headers present
 * each call is forwarded to them; otherwise a voice is one file, directory/baseName.audio, judged
 * by presence, readability and size alone. The draft part and the voice part are chosen
 * separately, so one may be real while the other falls back. In the fallback, lookup and adoption
 * share one path builder and one usability check, so an adopted file is found by the next lookup.
 */
#include "services/im/tencent_im_media_parts.h"

// The media draft and the voice cache checks come with the voice code; a tree built without it (the chat
// client's own branch) gets the plain fallbacks below. Drop the fallbacks once both are always present.
#if __has_include("models/im/im_media_draft.h")
#include "models/im/im_media_draft.h"
#define TENCENT_IM_HAS_MEDIA_DRAFT 1
#endif
#if __has_include("services/im/im_voice_downloader.h")
#include "services/im/im_voice_cache.h"
#include "services/im/im_voice_downloader.h"
#define TENCENT_IM_HAS_VOICE_CACHE 1
#endif

#include "models/im/im_client_exception.h"

#include <QFile>
#include <QFileInfo>

TencentImMediaDraftParts tencentImMediaDraftParts([[maybe_unused]] const ImMediaDraft &draft)
{
#ifdef TENCENT_IM_HAS_MEDIA_DRAFT
    return {draft.kind(), draft.source()};
#else
    // ImMediaDraft is only a declared name here and can't be read, so the struct's own defaults
    // stand: kind Unsupported and a default source.
    return {};
#endif
}

namespace TencentImVoiceFiles {

#ifdef TENCENT_IM_HAS_VOICE_CACHE

std::optional<QString> findCached(const QString &directory, const QString &baseName)
{
    return ImVoiceDownloader::findCachedVoice(directory, baseName);
}

bool isUsable(const QString &path)
{
    return isUsableVoiceCache(path);
}

QString adoptDownloaded(const QString &path, const QString &directory, const QString &baseName)
{
    return ImVoiceDownloader::adoptDownloadedVoice(path, directory, baseName);
}

#else

namespace {

// 28 * 1024 * 1024 bytes; a file of exactly this size still passes.
constexpr qint64 kFallbackVoiceMaxBytes = 29360128;

QString fallbackVoicePath(const QString &directory, const QString &baseName)
{
    return directory + QLatin1Char('/') + baseName + QStringLiteral(".audio");
}

} // namespace

bool isUsable(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable() && info.size() > 0 && info.size() <= kFallbackVoiceMaxBytes;
}

std::optional<QString> findCached(const QString &directory, const QString &baseName)
{
    const QString path = fallbackVoicePath(directory, baseName);
    return isUsable(path) ? std::optional<QString>(path) : std::nullopt;
}

QString adoptDownloaded(const QString &path, const QString &directory, const QString &baseName)
{
    // Checked before the target is touched, so a bad download cannot displace a good earlier copy.
    if (!isUsable(path)) {
        QFile::remove(path);
        throw ImClientException(QStringLiteral("该语音文件已损坏，请发送方重新录制"), std::nullopt, ImFailureKind::Unknown);
    }
    const QString target = fallbackVoicePath(directory, baseName);
    // When the download already has its final name, the removal below would delete the very file
    // to keep.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
        return path;
    // QFile::rename does not overwrite, so an earlier copy has to go first.
    QFile::remove(target);
    if (!QFile::rename(path, target)) {
        QFile::remove(path);
        throw ImClientException(QStringLiteral("该语音文件已损坏，请发送方重新录制"), std::nullopt, ImFailureKind::Unknown);
    }
    return target;
}

#endif

} // namespace TencentImVoiceFiles
