/*
 * Formats attachment sizes and checks them against a limit. Units are binary, 1024 bytes to the
 * KB, and rejection words its message with formatLimit.
 */
#include "components/messages/desktop_attachment_rules.h"

#include "models/im/im_binary_source.h"

#include <QRegularExpression>

namespace {

constexpr qint64 kAttachmentKibibyte = 1024;
constexpr qint64 kAttachmentMebibyte = 1024 * 1024;

} // namespace

namespace DesktopAttachmentRules {

// The unit is picked before rounding: 1536 gives "1.5 KB", and 1048575, one byte short of a
// mebibyte, gives "1024.0 KB".
QString formatSize(qint64 bytes)
{
    if (bytes < kAttachmentKibibyte)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes >= kAttachmentMebibyte)
        return QStringLiteral("%1 MB").arg(double(bytes) / double(kAttachmentMebibyte), 0, 'f', 1);
    return QStringLiteral("%1 KB").arg(double(bytes) / double(kAttachmentKibibyte), 0, 'f', 1);
}

QString formatLimit(qint64 bytes)
{
    // 104857600 divides evenly and gives "100 MB"; 28835840 does not and gives "27.5 MB".
    if (bytes % kAttachmentMebibyte == 0)
        return QStringLiteral("%1 MB").arg(bytes / kAttachmentMebibyte);
    return QStringLiteral("%1 MB").arg(double(bytes) / double(kAttachmentMebibyte), 0, 'f', 1);
}

std::optional<QString> rejection(const ImBinarySource &source, const QString &label, qint64 limit)
{
    // Tested first, so an empty or negative size is reported as empty whatever the limit. A size
    // equal to the limit passes.
    if (source.sizeBytes <= 0)
        return label + QStringLiteral("文件不能为空");
    if (source.sizeBytes > limit)
        return label + QStringLiteral("不能超过 ") + formatLimit(limit);
    return std::nullopt;
}

bool isImageFileName(const QString &name)
{
    // Built once and reused. \z matches at the very end, so "photo.png.txt" is no image.
    static const QRegularExpression pattern(QStringLiteral("\\.(?:avif|bmp|gif|heic|heif|jpe?g|png|webp)\\z"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

} // namespace DesktopAttachmentRules
