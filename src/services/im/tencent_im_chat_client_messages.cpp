#include "services/im/tencent_im_chat_client.h"

#include "async/fire_and_forget.h"
#include "async/single_flight.h"
#include "models/im/im_client_exception.h"
#include "platform/im/im_sdk.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/im/chat_attachment_cache.h"
#include "services/im/im_recall_outcome_unknown_exception.h"
#include "services/im/im_voice_cache.h"
#include "services/im/im_voice_downloader.h"
#include "services/im/tencent_im_model_mapper.h"
#include "utils/client_error.h"
#include "utils/invalid_argument_error.h"
#include "utils/json.h"
#include "utils/text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <exception>
#include <utility>

// Single messages (recall, local deletion, read state), group receipts and read members, group creation, and
// the local files of received files and voices. Received media is fetched by the SDK into the user's private
// attachment folder under a temporary name and renamed once complete; a local path a message names is used
// only when the message is the user's own or the path lies inside that folder.

namespace {

constexpr qint64 kImOpenFileMaxBytes = 104857600;
constexpr qint64 kImPlaybackVoiceMaxBytes = 29360128;

ImClientException imMessageFailure(const QString &message, std::optional<qint64> code = std::nullopt)
{
    return ImClientException(message, code, ImFailureKind::Unknown);
}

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

bool imFileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Whether the path names a file inside the folder (links resolved, so no ".." or link leads out of it).
bool imPathInsideDirectory(const QString &path, const QString &directory)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString folder = QFileInfo(directory).canonicalFilePath();
    return !file.isEmpty() && !folder.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

// A complete download: present, not empty, within the limit.
bool imDownloadWithinLimit(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0 && info.size() <= maxBytes;
}

bool imReplaceFile(const QString &from, const QString &to)
{
    // QFile::rename never overwrites.
    QFile::remove(to);
    if (QFile::rename(from, to))
        return true;
    QFile::remove(from);
    return false;
}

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

struct ImVoiceDownloads final {
    QHash<QString, std::shared_ptr<SingleFlight<std::optional<QString>>>> inFlight;
};

namespace {

// The SDK's download of one voice into the folder, under a temporary name; the file is named after its
// format once it checks out. None when the service has no usable file; a damaged file fails.
QCoro::Task<std::optional<QString>> downloadImVoiceMedia(ImSdk &sdk, ImSdkMessage handle, QString directory, QString baseName,
    std::function<void()> ensureSameAccount)
{
    if (const auto cached = ImVoiceDownloader::findCachedVoice(directory, baseName)) {
        ensureSameAccount();
        co_return cached;
    }
    if (handle.soundElem && handle.soundElem->dataSize.value_or(0) > kImPlaybackVoiceMaxBytes)
        co_return std::nullopt; // larger than any voice this client plays
    const QString partial = directory + QLatin1Char('/') + baseName + QStringLiteral(".part");
    QFile::remove(partial);
    auto reported = std::make_shared<QString>();
    ImSdkDownloadCallback onProgress = [reported](const ImSdkMessage &message, const ImSdkDownloadProgress &) {
        if (message.soundElem)
            *reported = Text::trim(message.soundElem->localUrl);
    };
    auto download = sdk.downloadMessage(handle, partial, std::move(onProgress));
    ImSdkResult<void> result;
    try {
        result = co_await std::move(download);
        ensureSameAccount();
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    if (!result.ok()) {
        QFile::remove(partial);
        co_return std::nullopt;
    }
    // Only a file inside the private folder is taken; the temporary one unless the SDK named another there.
    const QString downloaded = !reported->isEmpty() && imPathInsideDirectory(*reported, directory) ? *reported : partial;
    if (!imFileExists(downloaded)) {
        QFile::remove(partial);
        co_return std::nullopt;
    }
    QString adopted = ImVoiceDownloader::adoptDownloadedVoice(downloaded, directory, baseName);
    if (downloaded != partial)
        QFile::remove(partial);
    co_return adopted;
}

} // namespace

void TencentImChatClientPartDeleter::operator()(ImVoiceDownloads *downloads) const noexcept
{
    delete downloads;
}

TencentImChatClient::Part<ImVoiceDownloads> TencentImChatClient::_createVoiceDownloads()
{
    return Part<ImVoiceDownloads>(new ImVoiceDownloads());
}

QCoro::Task<std::optional<ImSdkMessage>> TencentImChatClient::_providerMessageHandle(
    ImConversationKey key, QString chatUserId, QString messageId)
{
    if (std::optional<ImSdkMessage> cached = m_handleCache.get(chatUserId, key, messageId))
        co_return cached;
    const QPointer<TencentImChatClient> self(this);
    auto recover = _recoverProviderMessageHandle(key, chatUserId);
    co_await std::move(recover);
    _ensureSameAccount(self, chatUserId);
    co_return self->m_handleCache.get(chatUserId, key, messageId);
}

QCoro::Task<void> TencentImChatClient::revokeMessage(ImMessage message)
{
    _ensureInitialized();
    const QString chatUserId = _chatUserId();
    const qint64 epoch = m_operationEpoch;
    const QPointer<TencentImChatClient> self(this);
    const QString id = Text::trim(message.id);
    if (!message.isMine || message.deliveryState != ImMessageDeliveryState::Sent || !message.isOrdinaryRecallableKind()
        || message.visibility != ImMessageVisibility::Normal || id.isEmpty())
        throw imMessageFailure(QStringLiteral("该消息不可撤回"));

    auto lookup = _providerMessageHandle(message.conversationKey, chatUserId, id);
    const std::optional<ImSdkMessage> handle = co_await std::move(lookup);
    _ensureSameAccount(self, chatUserId, epoch);
    if (!handle)
        throw imMessageFailure(QStringLiteral("当前会话未找到该消息，请刷新后重试"));

    auto revoke = self->m_sdk.revokeMessage(*handle);
    const ImSdkResult<void> result = co_await std::move(revoke);
    _ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok()) {
        if (const std::exception_ptr known = imRecallFailureForCode(result.code))
            std::rethrow_exception(known);
        throw self->_operationError(QStringLiteral("撤回消息失败"), result.code);
    }
    self->_emitMessageRecalled(id, message.conversationKey, message.sentAt);
    (void)self->m_handleCache.remove(chatUserId, message.conversationKey, id);
}

void TencentImChatClient::_emitMessageRecalled(
    const QString &messageId, std::optional<ImConversationKey> conversationKey, std::optional<Instant> sentAt)
{
    const QString id = Text::trim(messageId);
    if (id.isEmpty())
        return;
    std::optional<HandleCache::Entry> entry;
    if (m_loggedInUserId)
        entry = m_handleCache.findByMessageId(*m_loggedInUserId, id);
    if (entry) {
        if (!conversationKey)
            conversationKey = entry->key.conversationKey();
        if (!sentAt)
            sentAt = entry->sentAt;
    }
    _emitEvent(ImMessageRecalled{id, conversationKey, sentAt});
    if (entry)
        (void)m_handleCache.remove(entry->key.account, entry->key.conversationKey(), entry->key.messageId);
    _emitEvent(ImConversationSyncRequested{});
}

QCoro::Task<void> TencentImChatClient::deleteMessageLocally(ImMessage message)
{
    _ensureInitialized();
    const QString chatUserId = _chatUserId();
    const qint64 epoch = m_operationEpoch;
    const QPointer<TencentImChatClient> self(this);
    const QString id = Text::trim(message.id);
    if (Text::trim(message.conversationKey.targetId).isEmpty() || id.isEmpty()
        || message.visibility != ImMessageVisibility::Normal)
        throw imMessageFailure(QStringLiteral("该消息不可删除"));

    auto lookup = _providerMessageHandle(message.conversationKey, chatUserId, id);
    const std::optional<ImSdkMessage> handle = co_await std::move(lookup);
    _ensureSameAccount(self, chatUserId, epoch);
    if (!handle)
        throw imMessageFailure(QStringLiteral("当前会话未找到该消息，请刷新后重试"));

    auto remove = self->m_sdk.deleteMessageFromLocalStorage(*handle);
    const ImSdkResult<void> result = co_await std::move(remove);
    _ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw self->_operationError(QStringLiteral("删除消息失败"), result.code);

    if (const std::shared_ptr<ChatReadCache> cache = self->_identityReadCache()) {
        auto forget = cache->deleteMessage(message);
        co_await std::move(forget);
        _ensureSameAccount(self, chatUserId, epoch);
    }
    (void)self->m_handleCache.remove(chatUserId, message.conversationKey, id);
}

QCoro::Task<void> TencentImChatClient::markConversationRead(ImConversationKey key)
{
    _ensureInitialized();
    const QString chatUserId = _chatUserId();
    const qint64 epoch = m_operationEpoch;
    const QPointer<TencentImChatClient> self(this);
    auto clear = m_sdk.cleanConversationUnreadMessageCount(_providerConversationId(key));
    const ImSdkResult<void> result = co_await std::move(clear);
    _ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw self->_operationError(QStringLiteral("更新消息已读状态失败"), result.code);
}

QCoro::Task<QList<ImGroupReadReceipt>> TencentImChatClient::loadGroupReadReceipts(QStringList messageIds)
{
    _ensureInitialized();
    if (messageIds.isEmpty())
        co_return QList<ImGroupReadReceipt>{};
    const QString chatUserId = _chatUserId();
    const qint64 epoch = m_operationEpoch;
    const QPointer<TencentImChatClient> self(this);
    auto query = m_sdk.getMessageReadReceipts(messageIds);
    const ImSdkResult<QList<ImSdkGroupReadReceipt>> result = co_await std::move(query);
    _ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw imMessageFailure(QStringLiteral("读取群消息回执失败"), result.code);
    const QList<ImGroupReadReceipt> receipts = self->m_mapper->groupReadReceipts(result.data);
    if (const std::shared_ptr<ChatReadCache> cache = self->_identityReadCache()) {
        for (const ImGroupReadReceipt &receipt : receipts)
            fireAndForget(cache->event(ImEvent{receipt}));
    }
    co_return receipts;
}

QCoro::Task<void> TencentImChatClient::reportGroupReadReceipts(QStringList messageIds)
{
    _ensureInitialized();
    if (messageIds.isEmpty())
        co_return;
    const QString chatUserId = _chatUserId();
    const qint64 epoch = m_operationEpoch;
    const QPointer<TencentImChatClient> self(this);
    auto report = m_sdk.sendMessageReadReceipts(messageIds);
    const ImSdkResult<void> result = co_await std::move(report);
    _ensureSameAccount(self, chatUserId, epoch);
    if (!result.ok())
        throw imMessageFailure(QStringLiteral("上报群消息回执失败"), result.code);
}

QCoro::Task<ImGroupReadMemberPage> TencentImChatClient::loadGroupReadMembers(ImMessage message, QString cursor, bool read)
{
    _ensureInitialized();
    const QString chatUserId = _chatUserId();
    const qint64 epoch = m_operationEpoch;
    const QPointer<TencentImChatClient> self(this);
    if (!message.isMine || !message.needsReadReceipt || message.visibility != ImMessageVisibility::Normal
        || message.conversationKey.kind != ImConversationKind::Group)
        throw imMessageFailure(QStringLiteral("该消息不支持查看群已读成员"));
    qint64 nextSeq = 0;
    if (!cursor.isEmpty()) {
        const std::optional<qint64> parsed = Text::parseDecimalInt(cursor);
        if (!parsed)
            throw InvalidArgumentError(QStringLiteral("cursor"), cursor, QStringLiteral("Invalid read member cursor"));
        nextSeq = *parsed;
    }

    auto query = m_sdk.getGroupMessageReadMemberList(
        Text::trim(message.id), read ? ImSdkReadMemberFilter::Read : ImSdkReadMemberFilter::Unread, nextSeq);
    const ImSdkResult<ImSdkGroupReadMemberPage> page = co_await std::move(query);
    _ensureSameAccount(self, chatUserId, epoch);
    if (!page.ok() || (!page.data.isFinished && page.data.nextSeq <= 0))
        throw imMessageFailure(QStringLiteral("群消息成员名单加载失败"), page.code);

    QStringList memberIds;
    QSet<QString> seen;
    for (const ImSdkGroupMemberInfo &member : page.data.members) {
        const QString id = Text::trim(member.userId);
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            memberIds.append(id);
        }
    }
    QHash<QString, ImGroupReadMember> profiles;
    if (!memberIds.isEmpty()) {
        ImSdkResult<QList<ImSdkUserFullInfo>> infos;
        try {
            auto lookup = self->m_sdk.getUsersInfo(memberIds);
            infos = co_await std::move(lookup);
        } catch (...) {
            infos = {ImSdkCode::kScriptedFailure, {}, {}}; // the members still show with their group names
        }
        if (infos.ok()) {
            for (const ImSdkUserFullInfo &info : infos.data) {
                const QString id = Text::trim(info.userId);
                if (!id.isEmpty())
                    profiles.insert(id, ImGroupReadMember::fromFields(info.faceUrl, info.nickName, id, std::nullopt));
            }
        }
        _ensureSameAccount(self, chatUserId, epoch);
    }

    ImGroupReadMemberPage answer;
    for (const ImSdkGroupMemberInfo &member : page.data.members) {
        const QString id = Text::trim(member.userId);
        if (id.isEmpty())
            throw imMessageFailure(QStringLiteral("群消息成员名单响应不完整"));
        const auto profile = profiles.constFind(id);
        const bool hasProfile = profile != profiles.cend();
        const QString nickName = hasProfile && profile->displayName != id ? profile->displayName : member.nickName;
        const QString faceUrl = hasProfile && !profile->faceUrl.isEmpty() ? profile->faceUrl : member.faceUrl;
        answer.members.append(ImGroupReadMember::fromFields(faceUrl, nickName, id, member.nameCard));
    }
    answer.nextSeq = QString::number(page.data.nextSeq);
    answer.isFinished = page.data.isFinished;
    co_return answer;
}

QCoro::Task<ImCreatedGroup> TencentImChatClient::createGroup(ImGroupCreationRequest request)
{
    try {
        _ensureInitialized();
    } catch (const ImClientException &error) {
        throw ImGroupCreationException(error.message(), error.code(), ImGroupCreationFailureKind::NotStarted,
            QStringLiteral("client_state"));
    }
    if (!request.isUsable())
        throw ImGroupCreationException(QStringLiteral("建群授权信息不完整，请重新发起建群"), std::nullopt,
            ImGroupCreationFailureKind::NotStarted, QStringLiteral("request_validation"));

    const QString groupId = Text::trim(request.groupId);
    ImSdkCreateGroupParams params;
    params.groupId = groupId;
    params.groupType = Text::trim(request.groupType);
    params.groupName = Text::trim(request.groupName);
    params.introduction = request.callbackIntroduction();
    if (request.avatarUrl && !Text::trim(*request.avatarUrl).isEmpty())
        params.faceUrl = Text::trim(*request.avatarUrl);
    for (const QString &member : request.normalizedInitialMemberImUserIds())
        params.memberList.append(ImSdkCreateGroupMember{member, static_cast<int>(ImSdkGroupMemberRole::Member)});

    // Only values held by this frame are used after the wait: the group-creation screen checks its own session.
    const QString pending = QStringLiteral("群聊创建结果正在确认，请稍后在消息列表刷新查看");
    try {
        auto create = m_sdk.createGroup(params);
        const ImSdkResult<QString> result = co_await std::move(create);
        if (!result.ok())
            throw ImGroupCreationException(ImClientException::sdkErrorMessage(QStringLiteral("创建群聊失败"), result.code),
                result.code, ImGroupCreationFailureKind::Rejected, QStringLiteral("sdk_create"));
        const QString created = Text::trim(result.data);
        if (created.isEmpty())
            throw ImGroupCreationException(
                pending, 0, ImGroupCreationFailureKind::Unknown, QStringLiteral("sdk_result_validation"));
        if (created != groupId)
            throw ImGroupCreationException(QStringLiteral("群聊创建结果异常，请稍后在消息列表查看"), 0,
                ImGroupCreationFailureKind::Unknown, QStringLiteral("group_id_validation"));
        co_return ImCreatedGroup{created};
    } catch (const ImGroupCreationException &) {
        throw;
    } catch (...) {
        throw ImGroupCreationException(pending, std::nullopt, ImGroupCreationFailureKind::Unknown, QStringLiteral("sdk_create"));
    }
}

QCoro::Task<ImFileContent> TencentImChatClient::resolveFileOpenSource(ImMessage message)
{
    _ensureInitialized();
    const QString id = Text::trim(message.id);
    if (message.kind != ImMessageKind::File || id.isEmpty() || !message.file)
        throw imMessageFailure(QStringLiteral("该文件不可打开"));
    const ImFileContent content = *message.file;
    const QString chatUserId = _chatUserId();
    const qint64 epoch = m_operationEpoch;
    const QPointer<TencentImChatClient> self(this);
    std::optional<QString> directory;
    try {
        directory = ChatAttachmentCache().userDirectory(chatUserId);
    } catch (const ClientError &) {
        directory.reset(); // no private folder: nothing local is trusted and nothing is downloaded
    }

    // A path named by someone else's message could point anywhere on this machine.
    const QString localPath = Text::trim(content.localPath.value_or(QString()));
    if (imFileExists(localPath) && (message.isMine || (directory && imPathInsideDirectory(localPath, *directory))))
        co_return content;

    auto lookup = _providerMessageHandle(message.conversationKey, chatUserId, id);
    const std::optional<ImSdkMessage> handle = co_await std::move(lookup);
    _ensureSameAccount(self, chatUserId, epoch);
    if (!handle)
        throw imMessageFailure(QStringLiteral("当前会话未找到该文件，请刷新后重试"));
    QString url = handle->fileElem ? Text::trim(handle->fileElem->url) : QString();
    if (url.isEmpty())
        url = Text::trim(content.url.value_or(QString()));

    std::optional<QString> file;
    if (directory) {
        const QString fileName = handle->fileElem && !handle->fileElem->fileName.isEmpty() ? handle->fileElem->fileName : content.name;
        const QString target = *directory + QStringLiteral("/im-file-") + imOpenFileSafeName(id, false) + QLatin1Char('-')
            + imOpenFileSafeName(fileName, true);
        const qint64 announced = handle->fileElem ? handle->fileElem->fileSize.value_or(0) : 0;
        if (imDownloadWithinLimit(target, kImOpenFileMaxBytes)) {
            file = target;
        } else if (announced <= kImOpenFileMaxBytes) {
            const QString partial = target + QStringLiteral(".part");
            QFile::remove(partial);
            auto reported = std::make_shared<QString>();
            ImSdkDownloadCallback onProgress = [reported](const ImSdkMessage &progressMessage, const ImSdkDownloadProgress &) {
                if (progressMessage.fileElem)
                    *reported = Text::trim(progressMessage.fileElem->localUrl);
            };
            auto download = m_sdk.downloadMessage(*handle, partial, std::move(onProgress));
            ImSdkResult<void> result;
            try {
                result = co_await std::move(download);
                _ensureSameAccount(self, chatUserId, epoch);
            } catch (...) {
                QFile::remove(partial);
                throw;
            }
            const QString downloaded = !reported->isEmpty() && imPathInsideDirectory(*reported, *directory) ? *reported : partial;
            if (result.ok() && imDownloadWithinLimit(downloaded, kImOpenFileMaxBytes)) {
                if (downloaded != partial)
                    file = downloaded;
                else if (imReplaceFile(partial, target))
                    file = target;
            }
            QFile::remove(partial);
        }
    }

    if (file)
        co_return ImFileContent{content.name, content.sizeBytes, std::nullopt, *file};
    if (url.startsWith(QStringLiteral("https://")))
        co_return ImFileContent{content.name, content.sizeBytes, url, std::nullopt};
    throw imMessageFailure(QStringLiteral("文件下载失败，且下载地址不可用"));
}

QCoro::Task<ImVoiceContent> TencentImChatClient::resolveVoicePlaybackSource(ImMessage message)
{
    _ensureInitialized();
    const QString id = Text::trim(message.id);
    if (message.kind != ImMessageKind::Voice || id.isEmpty() || !message.voice)
        throw imMessageFailure(QStringLiteral("该语音消息不可播放"));
    const ImVoiceContent content = *message.voice;
    const QString chatUserId = _chatUserId();
    const qint64 epoch = m_operationEpoch;
    const QPointer<TencentImChatClient> self(this);
    std::optional<QString> directory;
    try {
        directory = ChatAttachmentCache().userDirectory(chatUserId);
    } catch (const ClientError &) {
        directory.reset();
    }

    const QString localPath = Text::trim(content.localPath.value_or(QString()));
    if (!localPath.isEmpty() && (message.isMine || (directory && imPathInsideDirectory(localPath, *directory)))
        && isUsableVoiceCache(localPath)) {
        _ensureSameAccount(chatUserId, epoch);
        co_return content;
    }

    _ensureSameAccount(chatUserId, epoch);
    auto lookup = _providerMessageHandle(message.conversationKey, chatUserId, id);
    const std::optional<ImSdkMessage> handle = co_await std::move(lookup);
    _ensureSameAccount(self, chatUserId, epoch);
    if (!handle)
        throw imMessageFailure(QStringLiteral("当前会话未找到该语音，请刷新后重试"));

    auto online = self->m_sdk.getMessageOnlineUrl(*handle);
    const ImSdkResult<ImSdkMessage> urlResult = co_await std::move(online);
    _ensureSameAccount(self, chatUserId, epoch);
    if (!urlResult.ok())
        throw self->_operationError(QStringLiteral("获取语音播放地址失败"), urlResult.code);
    const QString playbackUrl = urlResult.data.soundElem ? Text::trim(urlResult.data.soundElem->url) : QString();
    const bool httpsUrl = playbackUrl.startsWith(QStringLiteral("https://"));

    std::optional<QString> file;
    if (directory) {
        // One download per account, epoch and voice: two taps share it, and a previous epoch's is never reused.
        const QString key = imVoiceDownloadKey(chatUserId, epoch, id);
        std::shared_ptr<SingleFlight<std::optional<QString>>> &slot = self->m_voiceDownloads->inFlight[key];
        if (!slot)
            slot = std::make_shared<SingleFlight<std::optional<QString>>>();
        const std::shared_ptr<SingleFlight<std::optional<QString>>> flight = slot;
        const auto unregister = qScopeGuard([self, key, flight] {
            if (self && !flight->isRunning() && self->m_voiceDownloads->inFlight.value(key) == flight)
                self->m_voiceDownloads->inFlight.remove(key);
        });
        std::function<void()> ensure = [self, chatUserId, epoch] { _ensureSameAccount(self, chatUserId, epoch); };
        ImSdk &sdk = self->m_sdk;
        const ImSdkMessage sdkMessage = *handle;
        const QString folder = *directory;
        SingleFlight<std::optional<QString>>::Start start = [&sdk, sdkMessage, folder, key, ensure] {
            return downloadImVoiceMedia(sdk, sdkMessage, folder, QStringLiteral("im-voice-") + key, ensure);
        };
        auto shared = flight->run(std::move(start));
        file = co_await std::move(shared);
        _ensureSameAccount(self, chatUserId, epoch);
    }

    if (!file) {
        if (!httpsUrl)
            throw imMessageFailure(QStringLiteral("语音文件下载失败，且播放地址不可用"));
        co_return ImVoiceContent{content.durationSeconds, playbackUrl, std::nullopt, content.sizeBytes};
    }
    co_return ImVoiceContent{
        content.durationSeconds, httpsUrl ? std::optional<QString>(playbackUrl) : std::nullopt, *file, content.sizeBytes};
}
