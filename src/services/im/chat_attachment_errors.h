#pragma once

#include "utils/client_error.h"

// The user-facing failures of chat attachment files; screens show their messages as they are.
namespace ChatAttachmentErrors {

// Format: "附件地址无效".
[[nodiscard]] ClientError invalidUrl();
// State: "保存已取消".
[[nodiscard]] ClientError saveCancelled();
// State: "附件为空".
[[nodiscard]] ClientError emptyAttachment();
// State: "图片超过保存大小限制".
[[nodiscard]] ClientError tooLarge();
// Format: "不支持的图片格式".
[[nodiscard]] ClientError unsupportedImageFormat();
// Storage: the cache folder or a file in it could not be written.
[[nodiscard]] ClientError storageFailed();
// Permission: a save the system refused for want of permission; message is shown as it is, and settingsMayGrant
// asks the caller to offer the system's settings page of the application. The desktop save routine raises none
// itself; a platform that asks for a storage permission does.
[[nodiscard]] ClientError saveDenied(const QString &message, bool settingsMayGrant);
// Whether error is a saveDenied() failure.
[[nodiscard]] bool isSaveDenied(const ClientError &error);

} // namespace ChatAttachmentErrors
