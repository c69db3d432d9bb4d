/*
 * Rejects sends through one throwing helper and supplies null for the upload registry and the push
 * diagnostics. The send methods are coroutines, so their failure travels inside the returned task,
 * while the receipt setting is a plain call.
 */
#include "services/im/tencent_im_chat_client.h"

#include "models/im/im_client_exception.h"

// Sending is not wired to the service yet: every send fails as a client that is not connected.

namespace {

[[noreturn]] void failSendNotConnected()
{
    throw ImClientException(QStringLiteral("聊天服务尚未连接"), std::nullopt, ImFailureKind::Unknown);
}

} // namespace

// This deleter and the next have nothing to release, since the factories below return null.
void TencentImChatClientPartDeleter::operator()(ImMediaUploadRegistry *) const noexcept { }

void TencentImChatClientPartDeleter::operator()(ImPushSendDiagnostics *) const noexcept { }

TencentImChatClient::Part<ImMediaUploadRegistry> TencentImChatClient::_createUploadRegistry()
{
    return nullptr;
}

TencentImChatClient::Part<ImPushSendDiagnostics> TencentImChatClient::_createPushDiagnostics(Clock &)
{
    return nullptr;
}

QCoro::Task<ImMessage> TencentImChatClient::sendTrackedText(
    ImConversationKey, QString, ImMediaSendUpdateCallback, ImSendOptions)
{
    failSendNotConnected();
    // Unreachable, yet needed: without a co_return the body would be an ordinary function and
    // would throw at the call instead of when the task is awaited.
    co_return ImMessage {};
}

QCoro::Task<ImMessage> TencentImChatClient::sendMedia(ImConversationKey, const ImMediaDraft &, ImMediaSendUpdateCallback)
{
    failSendNotConnected();
    co_return ImMessage {};
}

QCoro::Task<ImMessage> TencentImChatClient::sendImage(ImConversationKey, ImBinarySource, ImMediaSendUpdateCallback)
{
    failSendNotConnected();
    co_return ImMessage {};
}

QCoro::Task<ImMessage> TencentImChatClient::sendFile(ImConversationKey, ImBinarySource, ImMediaSendUpdateCallback)
{
    failSendNotConnected();
    co_return ImMessage {};
}

// Not a coroutine, so the exception leaves the call directly and the caller must catch it here,
// not at an await.
void TencentImChatClient::setGroupReadReceiptsEnabled(QString, bool)
{
    failSendNotConnected();
}

void TencentImChatClient::_onSendProgress(const ImSdkMessage &, int) { }
