/*
 * Makes file names for received attachments. attachmentFileName() replaces unsafe characters and
 * supplies a fallback; chatImageFileName() builds on it but takes the extension from the image's
 * bytes, not from the given name. qrImageFileName() just trims and ensures a .png ending.
 */
#include "services/im/chat_attachment_names.h"

#include "services/im/chat_attachment_errors.h"
#include "utils/text.h"

namespace ChatAttachmentNames {

namespace {

bool isUnsafeNameChar(QChar c)
{
    static const QString kUnsafeAttachmentNameChars = QStringLiteral("\\/:*?\"<>|");
    return c.unicode() <= 0x1F || kUnsafeAttachmentNameChars.contains(c);
}

QString detectedImageExtension(const QByteArray &bytes)
{
    // length is the smallest size accepted, not the number of bytes compared: "GIF" needs three
    // matching bytes and at least six in all.
    const auto startsWith = [&bytes](const char *prefix, qsizetype length) {
        return bytes.size() >= length && bytes.startsWith(QByteArray(prefix));
    };
    if (startsWith("\xFF\xD8\xFF", 3))
        return QStringLiteral("jpg");
    if (startsWith("\x89PNG", 8))
        return QStringLiteral("png");
    if (startsWith("GIF", 6))
        return QStringLiteral("gif");
    if (bytes.size() >= 12 && bytes.mid(8, 4) == QByteArrayLiteral("WEBP"))
        return QStringLiteral("webp");
    return {};
}

} // namespace

QString attachmentFileName(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe) {
        if (isUnsafeNameChar(c))
            c = QLatin1Char('_');
    }
    // Trimming follows the replacement, so a leading tab has already become "_" and stays.
    // "a/b?.txt" gives "a_b_.txt"; "." and ".." are refused because they name folders.
    safe = Text::trim(safe);
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return QStringLiteral("附件");
    return safe;
}

QString chatImageFileName(const QByteArray &bytes, const QString &name)
{
    const QString extension = detectedImageExtension(bytes);
    if (extension.isEmpty())
        throw ChatAttachmentErrors::unsupportedImageFormat();
    QString stem = attachmentFileName(name);
    // Cuts at the last dot: JPEG bytes named "trip.old.png" give "trip.old.jpg", and a name
    // without a dot is kept whole.
    const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        stem.truncate(dot);
    return stem + QLatin1Char('.') + extension;
}

QString qrImageFileName(const QString &name)
{
    const QString trimmed = Text::trim(name);
    // Lower-casing serves the test alone: "QR.PNG" comes back unchanged, and "code" becomes
    // "code.png".
    if (trimmed.toLower().endsWith(QLatin1String(".png")))
        return trimmed;
    return trimmed + QStringLiteral(".png");
}

} // namespace ChatAttachmentNames
