/*
 * Turns a received file or voice message into something that can be opened: a local path if
 * possible, else an https address. Both kinds take the same route: the message's own local path,
 * the SDK handle looked up through the account, a download under a name ending in .incomplete,
 * then the web address. The user id and operation epoch are taken before the first wait and
 * checked again after each one, so an answer that arrives after an account change fails instead of
 * being returned. Voices also share running downloads through a map held by the object; files do
 * not.
 */
#include "services/im/tencent_im_media_sources.h"

#include "async/single_flight.h"
#include "models/im/im_client_exception.h"
#include "platform/im/im_sdk.h"
#include "services/im/chat_attachment_cache.h"
#include "services/im/im_voice_cache.h"
#include "services/im/im_voice_downloader.h"
#include "services/im/tencent_im_account.h"
#include "utils/client_error.h"
#include "utils/json.h"
#include "utils/text.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QScopeGuard>

#include <exception>
#include <functional>
#include <utility>

namespace {

// 100 * 1024 * 1024 bytes, applied to the announced size before a download and to the real size of
// the file afterwards.
constexpr qint64 kImOpenFileMaxBytes = 104857600;
// 28 * 1024 * 1024 bytes, compared here with the size the SDK message announces, before anything
// is fetched.
constexpr qint64 kImPlaybackVoiceMaxBytes = 29360128;

ImClientException tencentImMediaFailure(const QString &message, std::optional<qint64> code = std::nullopt)
{
    return ImClientException(message, code, ImFailureKind::Unknown);
}

// Keeps ASCII letters, digits, underscore and hyphen, plus dots on request, and turns every other
// UTF-16 unit into an underscore. No path separator survives, so the result stays a single file
// name: "a/b.txt" becomes "a_b.txt" with keepDots and "a_b_txt" without.
QString imOpenFileSafeName(const QString &text, bool keepDots)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'-' || (keepDots && u == u'.');
        if (!kept)
            c = u'_';
    }
    return out;
}

// The user's private attachment folder; none when it cannot be made: then nothing local is trusted and nothing
// is downloaded.
std::optional<QString> tencentImPrivateFolder(const QString &chatUserId)
{
    try {
        return ChatAttachmentCache().userDirectory(chatUserId);
    } catch (const ClientError &) {
        return std::nullopt;
    }
}

bool imFileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Whether the path names a file inside the folder (links resolved, so no ".." or link leads out of it).
bool imPathInsideDirectory(const QString &path, const QString &directory)
{
    // canonicalFilePath is empty for a path that does not exist, so a missing file or folder
    // counts as outside.
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString folder = QFileInfo(directory).canonicalFilePath();
    // The added slash stops a sibling folder from matching by prefix: with folder /data/im, the
    // file /data/im2/x is rejected.
    return !file.isEmpty() && !folder.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

// A complete download: present, not empty, within the limit.
bool imDownloadWithinLimit(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0 && info.size() <= maxBytes;
}

// Moves a finished download onto its final name. If the rename fails the source is deleted too, so
// a false return means there is nothing left to use under either name.
bool imReplaceFile(const QString &from, const QString &to)
{
    // QFile::rename never overwrites.
    QFile::remove(to);
    if (QFile::rename(from, to))
        return true;
    QFile::remove(from);
    return false;
}

// SHA-256 in hex over a JSON array of user, epoch and message id. The JSON quoting keeps the
// fields apart whatever characters they hold, and the 64 hex digits serve both as map key and as
// part of a file name. User "u1", epoch 3 and message "m" give the hash of ["u1",3,"m"].
QString imVoiceDownloadKey(const QString &chatUserId, qint64 epoch, const QString &messageId)
{
    Json key = Json::array();
    key.push_back(chatUserId.toStdString());
    key.push_back(epoch);
    key.push_back(messageId.toStdString());
    const QByteArray bytes = QByteArray::fromStdString(key.dump());
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

// The header only declares this type, which keeps SingleFlight out of it. Each entry is a download
// that callers with the same key can join.
struct ImVoiceDownloads final {
    QHash<QString, std::shared_ptr<SingleFlight<std::optional<QString>>>> inFlight;
};

namespace {

// The SDK's download of one voice into the folder, under a temporary name; the file is named after its
// format once it checks out. None when the service has no usable file; a damaged file fails.
QCoro::Task<std::optional<QString>> downloadImVoiceMedia(ImSdk &sdk, ImSdkMessage handle, QString directory, QString baseName,
    std::function<void()> ensureSameAccount)
{
    // A cached copy needs no SDK call, but the account is still checked before its path is handed
    // out.
    if (const auto cached = ImVoiceDownloader::findCachedVoice(directory, baseName)) {
        ensureSameAccount();
        co_return cached;
    }
    // An unannounced size counts as 0 and lets the download go ahead; the finished file is checked
    // on adoption.
    if (handle.soundElem && handle.soundElem->dataSize.value_or(0) > kImPlaybackVoiceMaxBytes)
        co_return std::nullopt; // larger than any voice this client plays
    const QString unfinished = directory + QLatin1Char('/') + baseName + QStringLiteral(".incomplete");
    // Clears what an interrupted attempt may have left, so old bytes cannot mix with or pass for
    // the new download.
    QFile::remove(unfinished);
    // Shared with the progress callback, which may be kept beyond this coroutine's frame. It holds
    // the path from the latest report that carried a sound element.
    auto reported = std::make_shared<QString>();
    ImSdkDownloadCallback onProgress = [reported](const ImSdkMessage &message, const ImSdkDownloadProgress &) {
        if (message.soundElem)
            *reported = Text::trim(message.soundElem->localUrl);
    };
    auto download = sdk.downloadMessage(handle, unfinished, std::move(onProgress));
    ImSdkResult<void> result;
    try {
        result = co_await std::move(download);
        ensureSameAccount();
    } catch (...) {
        // Reached both when the wait itself throws and when the account changed meanwhile; neither
        // may leave a partial file.
        QFile::remove(unfinished);
        throw;
    }
    if (!result.ok()) {
        QFile::remove(unfinished);
        co_return std::nullopt;
    }
    // Only a file inside the private folder is taken; the temporary one unless the SDK named another there.
    const QString downloaded = !reported->isEmpty() && imPathInsideDirectory(*reported, directory) ? *reported : unfinished;
    // A reported success without a file on disk is treated like a failed download, so the caller
    // can still fall back to the web address.
    if (!imFileExists(downloaded)) {
        QFile::remove(unfinished);
        co_return std::nullopt;
    }
    QString adopted = ImVoiceDownloader::adoptDownloadedVoice(downloaded, directory, baseName);
    // When the SDK stored the voice under another name, a partial file may still lie under the
    // temporary one.
    if (downloaded != unfinished)
        QFile::remove(unfinished);
    co_return adopted;
}

} // namespace

TencentImMediaSources::TencentImMediaSources(TencentImAccount &account)
    : m_account(account)
    , m_voiceDownloads(std::make_unique<ImVoiceDownloads>())
{
}

// Defined here because unique_ptr needs the complete ImVoiceDownloads to delete it, and the header
// has only the declaration.
TencentImMediaSources::~TencentImMediaSources() = default;

QCoro::Task<ImFileContent> TencentImMediaSources::resolveFileOpenSource(ImMessage message)
{
    m_account.ensureInitialized();
    const QString id = Text::trim(message.id);
    if (message.kind != ImMessageKind::File || id.isEmpty() || !message.file)
        throw tencentImMediaFailure(QStringLiteral("该文件不可打开"));
    const ImFileContent content = *message.file;
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    // Becomes null when the account object is destroyed during a wait. The checks after each wait
    // therefore use the static function with this pointer, not the member reference, which would
    // dangle.
    const QPointer<TencentImAccount> self(&m_account);
    const std::optional<QString> directory = tencentImPrivateFolder(chatUserId);

    // A path named by someone else's message could point anywhere on this machine.
    const QString localPath = Text::trim(content.localPath.value_or(QString()));
    if (imFileExists(localPath) && (message.isMine || (directory && imPathInsideDirectory(localPath, *directory))))
        co_return content;

    auto lookup = m_account.messageHandle(message.conversationKey, chatUserId, id);
    const std::optional<ImSdkMessage> handle = co_await std::move(lookup);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!handle)
        throw tencentImMediaFailure(QStringLiteral("当前会话未找到该文件，请刷新后重试"));
    // The address on the SDK's handle goes first; the one stored in the message is used only when
    // that is blank.
    QString url = handle->fileElem ? Text::trim(handle->fileElem->url) : QString();
    if (url.isEmpty())
        url = Text::trim(content.url.value_or(QString()));

    std::optional<QString> file;
    if (directory) {
        const QString fileName = handle->fileElem && !handle->fileElem->fileName.isEmpty() ? handle->fileElem->fileName : content.name;
        // The id is part of the name, so two messages carrying the same file name get separate
        // files. Id "a.1" with file "r/1.pdf" gives im-file-a_1-r_1.pdf.
        const QString target = *directory + QStringLiteral("/im-file-") + imOpenFileSafeName(id, false) + QLatin1Char('-')
            + imOpenFileSafeName(fileName, true);
        // 0 stands for a size not announced; such a file is downloaded and measured afterwards.
        const qint64 announced = handle->fileElem ? handle->fileElem->fileSize.value_or(0) : 0;
        // An earlier download is reused without asking the SDK again. The rename to this name
        // comes after the size check, so a partial download is not taken for a finished one.
        if (imDownloadWithinLimit(target, kImOpenFileMaxBytes)) {
            file = target;
        } else if (announced <= kImOpenFileMaxBytes) {
            const QString unfinished = target + QStringLiteral(".incomplete");
            QFile::remove(unfinished);
            auto reported = std::make_shared<QString>();
            ImSdkDownloadCallback onProgress = [reported](const ImSdkMessage &progressMessage, const ImSdkDownloadProgress &) {
                if (progressMessage.fileElem)
                    *reported = Text::trim(progressMessage.fileElem->localUrl);
            };
            auto download = m_account.sdk().downloadMessage(*handle, unfinished, std::move(onProgress));
            ImSdkResult<void> result;
            try {
                result = co_await std::move(download);
                TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
            } catch (...) {
                QFile::remove(unfinished);
                throw;
            }
            const QString downloaded = !reported->isEmpty() && imPathInsideDirectory(*reported, *directory) ? *reported : unfinished;
            // A failed, empty or oversized download throws nothing here: file stays unset and the
            // https address below gets its turn.
            if (result.ok() && imDownloadWithinLimit(downloaded, kImOpenFileMaxBytes)) {
                // A file the SDK placed elsewhere in the folder is used where it lies; only the
                // temporary one needs its final name.
                if (downloaded != unfinished)
                    file = downloaded;
                else if (imReplaceFile(unfinished, target))
                    file = target;
            }
            // Runs after every outcome. After a successful rename the temporary name no longer
            // exists and this does nothing.
            QFile::remove(unfinished);
        }
    }

    if (file)
        co_return ImFileContent{content.name, content.sizeBytes, std::nullopt, *file};
    if (url.startsWith(QStringLiteral("https://")))
        co_return ImFileContent{content.name, content.sizeBytes, url, std::nullopt};
    throw tencentImMediaFailure(QStringLiteral("文件下载失败，且下载地址不可用"));
}

QCoro::Task<ImVoiceContent> TencentImMediaSources::resolveVoicePlaybackSource(ImMessage message)
{
    m_account.ensureInitialized();
    const QString id = Text::trim(message.id);
    if (message.kind != ImMessageKind::Voice || id.isEmpty() || !message.voice)
        throw tencentImMediaFailure(QStringLiteral("该语音消息不可播放"));
    const ImVoiceContent content = *message.voice;
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    const QPointer<TencentImAccount> self(&m_account);
    const std::optional<QString> directory = tencentImPrivateFolder(chatUserId);

    const QString localPath = Text::trim(content.localPath.value_or(QString()));
    // Ownership or location is settled before the voice check, so a path from someone else's
    // message that lies outside the folder is not examined as a voice.
    if (!localPath.isEmpty() && (message.isMine || (directory && imPathInsideDirectory(localPath, *directory)))
        && isUsableVoiceCache(localPath)) {
        m_account.ensureSameAccount(chatUserId, epoch);
        co_return content;
    }

    m_account.ensureSameAccount(chatUserId, epoch);
    auto lookup = m_account.messageHandle(message.conversationKey, chatUserId, id);
    const std::optional<ImSdkMessage> handle = co_await std::move(lookup);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (!handle)
        throw tencentImMediaFailure(QStringLiteral("当前会话未找到该语音，请刷新后重试"));

    auto online = m_account.sdk().getMessageOnlineUrl(*handle);
    const ImSdkResult<ImSdkMessage> urlResult = co_await std::move(online);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    // A failed address query ends the whole call before any download begins. A successful one
    // without a usable address does not: the download can still supply the voice.
    if (!urlResult.ok())
        throw m_account.operationError(QStringLiteral("获取语音播放地址失败"), urlResult.code);
    const QString playbackUrl = urlResult.data.soundElem ? Text::trim(urlResult.data.soundElem->url) : QString();
    const bool httpsUrl = playbackUrl.startsWith(QStringLiteral("https://"));

    std::optional<QString> file;
    if (directory) {
        // One download per account, epoch and voice: two taps share it, and a previous epoch's is never reused.
        const QString key = imVoiceDownloadKey(chatUserId, epoch, id);
        // This refers into the hash, where a later insertion may move or invalidate it. The shared
        // pointer is therefore copied before the wait, and slot is not used after that.
        std::shared_ptr<SingleFlight<std::optional<QString>>> &slot = m_voiceDownloads->inFlight[key];
        if (!slot)
            slot = std::make_shared<SingleFlight<std::optional<QString>>>();
        const std::shared_ptr<SingleFlight<std::optional<QString>>> flight = slot;
        // Runs on return and on exception alike. The entry goes only once its flight has ended and
        // only if it is still the same flight, so a caller leaving early does not cut off others.
        // self is tested first, so with the account gone the map is not touched.
        const auto unregister = qScopeGuard([this, self, key, flight] {
            if (self && !flight->isRunning() && m_voiceDownloads->inFlight.value(key) == flight)
                m_voiceDownloads->inFlight.remove(key);
        });
        // Captures copies, since the shared download may go on after the caller that started it
        // has left.
        std::function<void()> ensure = [self, chatUserId, epoch] { TencentImAccount::ensureSameAccount(self, chatUserId, epoch); };
        ImSdk &sdk = m_account.sdk();
        const ImSdkMessage sdkMessage = *handle;
        const QString folder = *directory;
        // The voice's base name is "im-voice-" plus the key. The epoch is hashed into the key, so
        // a cached file is found again only within the same epoch.
        SingleFlight<std::optional<QString>>::Start start = [&sdk, sdkMessage, folder, key, ensure] {
            return downloadImVoiceMedia(sdk, sdkMessage, folder, QStringLiteral("im-voice-") + key, ensure);
        };
        auto shared = flight->run(std::move(start));
        file = co_await std::move(shared);
        TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    }

    // Reached without a file when there is no private folder or the service had nothing usable. A
    // damaged voice does not get here, as adoption throws and the exception passes through the
    // wait.
    if (!file) {
        if (!httpsUrl)
            throw tencentImMediaFailure(QStringLiteral("语音文件下载失败，且播放地址不可用"));
        co_return ImVoiceContent{content.durationSeconds, playbackUrl, std::nullopt, content.sizeBytes};
    }
    // The local path is given together with the address, but only an https address is passed on.
    co_return ImVoiceContent{
        content.durationSeconds, httpsUrl ? std::optional<QString>(playbackUrl) : std::nullopt, *file, content.sizeBytes};
}
