#pragma once

#include <QByteArray>
#include <QString>

// Safe names for saving chat attachments and QR images.
namespace ChatAttachmentNames {

// Path separators, reserved characters and control characters become "_"; an empty name, "." or ".."
// becomes "附件".
[[nodiscard]] QString attachmentFileName(const QString &name);
// attachmentFileName(name) with its last extension replaced by the one of the image format detected from the
// first bytes (jpg, png, gif, webp). Throws a format ClientError "不支持的图片格式" for any other bytes.
[[nodiscard]] QString chatImageFileName(const QByteArray &bytes, const QString &name);
// The trimmed name, with ".png" appended unless it already ends so (in any case).
[[nodiscard]] QString qrImageFileName(const QString &name);

} // namespace ChatAttachmentNames
