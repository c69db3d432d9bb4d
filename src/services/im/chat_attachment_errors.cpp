/*
 * Builds the ClientError values for chat attachments. The plain failures go through
 * chatAttachmentError(), which fixes the Media domain and the last argument, so they differ in
 * kind and text alone. saveDenied() uses ClientError::permission() instead, and isSaveDenied()
 * recognises the result.
 */
#include "services/im/chat_attachment_errors.h"

namespace ChatAttachmentErrors {

namespace {

// Chat media files share the media domain with image uploads: both are the user's own files in transit.
ClientError chatAttachmentError(ClientError::Kind kind, const QString &message)
{
    return ClientError(ClientError::Domain::Media, kind, message, true);
}

} // namespace

ClientError invalidUrl()
{
    return chatAttachmentError(ClientError::Kind::Format, QStringLiteral("附件地址无效"));
}

// Shares domain and kind with emptyAttachment() and tooLarge(), so just the message tells these
// three apart.
ClientError saveCancelled()
{
    return chatAttachmentError(ClientError::Kind::State, QStringLiteral("保存已取消"));
}

ClientError emptyAttachment()
{
    return chatAttachmentError(ClientError::Kind::State, QStringLiteral("附件为空"));
}

ClientError tooLarge()
{
    return chatAttachmentError(ClientError::Kind::State, QStringLiteral("图片超过保存大小限制"));
}

ClientError unsupportedImageFormat()
{
    return chatAttachmentError(ClientError::Kind::Format, QStringLiteral("不支持的图片格式"));
}

ClientError storageFailed()
{
    return chatAttachmentError(ClientError::Kind::Storage, QStringLiteral("附件保存失败，请稍后重试"));
}

ClientError saveDenied(const QString &message, bool settingsMayGrant)
{
    return ClientError::permission(ClientError::Domain::Media, message, settingsMayGrant);
}

// Compares domain and kind, not the text, so another Media permission error would match as well.
bool isSaveDenied(const ClientError &error)
{
    return error.is(ClientError::Domain::Media, ClientError::Kind::Permission);
}

} // namespace ChatAttachmentErrors
