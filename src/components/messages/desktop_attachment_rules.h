#pragma once

#include <QString>

#include <optional>

struct ImBinarySource;

// The size rules and texts of attachments staged in the composer.
namespace DesktopAttachmentRules {

// "1023 B", "1.0 KB", "1.0 MB".
[[nodiscard]] QString formatSize(qint64 bytes);
// Whole mebibytes without a decimal ("100 MB"), others with one ("27.5 MB").
[[nodiscard]] QString formatLimit(qint64 bytes);
// None when 0 < size <= limit; else the label followed by "不能超过 " and the limit, or by "文件不能为空".
[[nodiscard]] std::optional<QString> rejection(const ImBinarySource &source, const QString &label, qint64 limit);
// A name ending, in any case, in .avif, .bmp, .gif, .heic, .heif, .jpg, .jpeg, .png or .webp.
[[nodiscard]] bool isImageFileName(const QString &name);

} // namespace DesktopAttachmentRules
