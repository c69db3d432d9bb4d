/*
 * Answers chat operations from a test's handlers or from built-in defaults. Each operation first
 * adds its name to `calls`; a handler, if set, then decides the outcome, and otherwise a fixed
 * default applies. The three session entry points share login(), which together with logout() and
 * dispose() maintains `loginStatus`. The conversation and message operations that return tasks go
 * through two macros and keep no state between calls. QCoro tasks start eagerly, so the name is
 * recorded before the caller gets its task back.
 */
#include "fake_im_chat_client.h"

#include "services/im/im_presence_transport.h"

namespace testsupport {

FakeImChatClient::FakeImChatClient(QObject *parent)
    : QObject(parent)
{
}

FakeImChatClient::~FakeImChatClient() = default;

// Shares ownership of the cache; a second call replaces the first one's pointer.
void FakeImChatClient::attachReadCache(std::shared_ptr<ChatReadCache> cache)
{
    calls.append(QStringLiteral("attachReadCache"));
    readCache = std::move(cache);
}

// Takes everything by value because the coroutine can stay suspended after its caller has
// returned. The handler is a copy too, so a test may reassign `onInitialize` while an earlier
// initialize is still waiting.
QCoro::Task<void> FakeImChatClient::login(QString operation, Handler<void, ImSession> handler, ImSession session)
{
    calls.append(operation);
    lastSession = session;
    // A handler replaces the default completely: `loginStatus` stays as it was and no state is
    // emitted unless the handler does so itself.
    if (handler) {
        auto task = handler(session);
        co_await std::move(task);
        co_return;
    }
    emitState(ImConnectionState::Connecting);
    // Set between the two emissions, so the status already reads LoggedIn when Connected goes out.
    loginStatus = ImSdkLoginStatus::LoggedIn;
    emitState(ImConnectionState::Connected);
}

QCoro::Task<void> FakeImChatClient::initialize(ImSession session)
{
    return login(QStringLiteral("initialize"), onInitialize, std::move(session));
}

QCoro::Task<void> FakeImChatClient::reauthenticate(ImSession session)
{
    return login(QStringLiteral("reauthenticate"), onReauthenticate, std::move(session));
}

QCoro::Task<void> FakeImChatClient::resetAndLogin(ImSession session)
{
    return login(QStringLiteral("resetAndLogin"), onResetAndLogin, std::move(session));
}

// A handler's answer is returned without being stored, so `loginStatus` can differ from what the
// caller was told.
QCoro::Task<ImSdkLoginStatus> FakeImChatClient::getLoginStatus()
{
    calls.append(QStringLiteral("getLoginStatus"));
    if (onGetLoginStatus) {
        auto task = onGetLoginStatus();
        co_return co_await std::move(task);
    }
    co_return ImSdkLoginStatus(loginStatus);
}

QCoro::Task<void> FakeImChatClient::logout()
{
    calls.append(QStringLiteral("logout"));
    if (onLogout) {
        auto task = onLogout();
        co_await std::move(task);
        co_return;
    }
    // Only a logged-in client reports Disconnected; a second logout in a row is recorded but emits
    // nothing.
    if (loginStatus == ImSdkLoginStatus::LoggedIn) {
        loginStatus = ImSdkLoginStatus::LoggedOut;
        emitState(ImConnectionState::Disconnected);
    }
}

// Ends the session silently: no Disconnected is emitted, and a default logout() afterwards emits
// nothing either. `disposed` is only a flag for the test; later calls are still answered.
QCoro::Task<void> FakeImChatClient::dispose()
{
    calls.append(QStringLiteral("dispose"));
    disposed = true;
    loginStatus = ImSdkLoginStatus::LoggedOut;
    co_return;
}

// Records the call, then runs the handler or answers R{}.
#define FAKE_IM_CALL(name, handler, ...)                                                                           \
    calls.append(QStringLiteral(name));                                                                            \
    if (handler) {                                                                                                 \
        auto task = handler(__VA_ARGS__);                                                                          \
        co_return co_await std::move(task);                                                                        \
    }

// For operations without a result. With no handler, control falls off the end and the task
// completes. The co_await inside makes the enclosing function a coroutine, so no co_return is
// needed there. Both macros call the member itself, not a copy, so a capturing coroutine lambda
// must stay assigned until its pending calls finish.
#define FAKE_IM_VOID_CALL(name, handler, ...)                                                                      \
    calls.append(QStringLiteral(name));                                                                            \
    if (handler) {                                                                                                 \
        auto task = handler(__VA_ARGS__);                                                                          \
        co_await std::move(task);                                                                                  \
    }

QCoro::Task<QList<ImConversation>> FakeImChatClient::loadConversations()
{
    FAKE_IM_CALL("loadConversations", onLoadConversations)
    co_return QList<ImConversation>();
}

QCoro::Task<void> FakeImChatClient::removeConversationFromList(ImConversationKey key)
{
    FAKE_IM_VOID_CALL("removeConversationFromList", onRemoveConversationFromList, key)
}

// The default result is spelled out as true with nullopt instead of a default-constructed value.
QCoro::Task<ImLocalC2cCleanupResult> FakeImChatClient::cleanLocalC2cBefore(
    ImConversationKey key, Instant cutoff, std::optional<QString> cursor)
{
    FAKE_IM_CALL("cleanLocalC2cBefore", onCleanLocalC2cBefore, key, cutoff, cursor)
    co_return ImLocalC2cCleanupResult { true, std::nullopt };
}

QCoro::Task<void> FakeImChatClient::setC2cNotificationsEnabled(bool enabled, QString peerImUserId)
{
    FAKE_IM_VOID_CALL("setC2cNotificationsEnabled", onSetC2cNotificationsEnabled, enabled, peerImUserId)
}

QCoro::Task<QHash<QString, bool>> FakeImChatClient::loadConversationPinStates()
{
    FAKE_IM_CALL("loadConversationPinStates", onLoadConversationPinStates)
    co_return QHash<QString, bool>();
}

// Nothing is remembered: after pinning a conversation, the default loadConversationPinStates()
// still answers an empty hash. A test that needs the two to agree must script both.
QCoro::Task<void> FakeImChatClient::setConversationPinned(ImConversationKey key, bool pinned)
{
    FAKE_IM_VOID_CALL("setConversationPinned", onSetConversationPinned, key, pinned)
}

QCoro::Task<void> FakeImChatClient::updateSelfProfile(QString avatarUrl, QString nickname)
{
    FAKE_IM_VOID_CALL("updateSelfProfile", onUpdateSelfProfile, avatarUrl, nickname)
}

// The default ignores `key` and `limit`; only a handler sees them, since `calls` holds just the
// name.
QCoro::Task<QList<ImMessage>> FakeImChatClient::loadMessages(ImConversationKey key, qint64 limit)
{
    FAKE_IM_CALL("loadMessages", onLoadMessages, key, limit)
    co_return QList<ImMessage>();
}

QCoro::Task<ImHistoryPage> FakeImChatClient::loadHistoryPage(
    ImConversationKey key, std::optional<QString> beforeMessageId, qint64 limit)
{
    FAKE_IM_CALL("loadHistoryPage", onLoadHistoryPage, key, beforeMessageId, limit)
    co_return ImHistoryPage();
}

QCoro::Task<QList<ImMessage>> FakeImChatClient::loadGroupMessagesBySequence(
    ImConversationKey key, QList<qint64> sequences)
{
    FAKE_IM_CALL("loadGroupMessagesBySequence", onLoadGroupMessagesBySequence, key, sequences)
    co_return QList<ImMessage>();
}

// The default returns an empty message without ever invoking `onUpdate`; a test that wants
// progress updates has to call it from the handler.
QCoro::Task<ImMessage> FakeImChatClient::sendTrackedText(
    ImConversationKey key, QString text, ImMediaSendUpdateCallback onUpdate, ImSendOptions options)
{
    FAKE_IM_CALL("sendTrackedText", onSendTrackedText, key, text, onUpdate, options)
    co_return ImMessage();
}

// The coroutine frame holds only a reference to `draft`, and the handler gets a pointer to that
// same object, so the caller must keep the draft alive for as long as the handler uses it.
QCoro::Task<ImMessage> FakeImChatClient::sendMedia(
    ImConversationKey key, const ImMediaDraft &draft, ImMediaSendUpdateCallback onUpdate)
{
    const ImMediaDraft *draftPointer = &draft; // taken before the first suspension
    FAKE_IM_CALL("sendMedia", onSendMedia, key, draftPointer, onUpdate)
    co_return ImMessage();
}

// Has no handler and finishes synchronously. The hash keeps the latest value per group: true then
// false for one group leaves false, while `calls` gains two entries.
void FakeImChatClient::setGroupReadReceiptsEnabled(QString providerGroupId, bool enabled)
{
    calls.append(QStringLiteral("setGroupReadReceiptsEnabled"));
    groupReadReceiptSwitches.insert(providerGroupId, enabled);
}

QCoro::Task<void> FakeImChatClient::revokeMessage(ImMessage message)
{
    FAKE_IM_VOID_CALL("revokeMessage", onRevokeMessage, message)
}

QCoro::Task<void> FakeImChatClient::deleteMessageLocally(ImMessage message)
{
    FAKE_IM_VOID_CALL("deleteMessageLocally", onDeleteMessageLocally, message)
}

QCoro::Task<void> FakeImChatClient::markConversationRead(ImConversationKey key)
{
    FAKE_IM_VOID_CALL("markConversationRead", onMarkConversationRead, key)
}

QCoro::Task<QList<ImGroupReadReceipt>> FakeImChatClient::loadGroupReadReceipts(QStringList messageIds)
{
    FAKE_IM_CALL("loadGroupReadReceipts", onLoadGroupReadReceipts, messageIds)
    co_return QList<ImGroupReadReceipt>();
}

QCoro::Task<void> FakeImChatClient::reportGroupReadReceipts(QStringList messageIds)
{
    FAKE_IM_VOID_CALL("reportGroupReadReceipts", onReportGroupReadReceipts, messageIds)
}

QCoro::Task<ImGroupReadMemberPage> FakeImChatClient::loadGroupReadMembers(ImMessage message, QString cursor, bool read)
{
    FAKE_IM_CALL("loadGroupReadMembers", onLoadGroupReadMembers, message, cursor, read)
    co_return ImGroupReadMemberPage { {}, QString(), true };
}

// The default echoes the requested id with surrounding whitespace removed, so " g1 " comes back as
// "g1".
QCoro::Task<ImCreatedGroup> FakeImChatClient::createGroup(ImGroupCreationRequest request)
{
    FAKE_IM_CALL("createGroup", onCreateGroup, request)
    co_return ImCreatedGroup { request.groupId.trimmed() };
}

// The default hands back the message's own file, or an empty content when the message carries
// none.
QCoro::Task<ImFileContent> FakeImChatClient::resolveFileOpenSource(ImMessage message)
{
    FAKE_IM_CALL("resolveFileOpenSource", onResolveFileOpenSource, message)
    co_return message.file.value_or(ImFileContent());
}

// Same fallback as for files, using the message's voice content.
QCoro::Task<ImVoiceContent> FakeImChatClient::resolveVoicePlaybackSource(ImMessage message)
{
    FAKE_IM_CALL("resolveVoicePlaybackSource", onResolveVoicePlaybackSource, message)
    co_return message.voice.value_or(ImVoiceContent());
}

#undef FAKE_IM_CALL
#undef FAKE_IM_VOID_CALL

// Not a coroutine, so both the handler and the exception run in the caller's own stack.
std::unique_ptr<ImPresenceTransport> FakeImChatClient::openPresenceTransport()
{
    calls.append(QStringLiteral("openPresenceTransport"));
    if (onOpenPresenceTransport)
        return onOpenPresenceTransport();
    // The one operation that fails by default; a test that needs a transport must set
    // `onOpenPresenceTransport`.
    throw ImClientException(QStringLiteral("聊天服务尚未连接"), std::nullopt, ImFailureKind::Unknown);
}

} // namespace testsupport
