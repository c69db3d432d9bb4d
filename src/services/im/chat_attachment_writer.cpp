/*
 * Writes through QSaveFile, which collects the data in a temporary file and replaces the target at
 * commit, so a return before commit leaves an existing target untouched.
 */
#include "services/im/chat_attachment_writer.h"

#include <QFile>
#include <QSaveFile>

namespace ChatAttachmentWriter {

namespace {

constexpr qint64 kChatAttachmentCopyChunk = 256 * 1024;

} // namespace

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A failed write returns -1 and so differs from the size too; empty input matches with 0 and
    // commits an empty file.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool copyFile(const QString &sourcePath, const QString &targetPath)
{
    if (sourcePath.isEmpty() || targetPath.isEmpty())
        return false;
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    // A 600 KiB file passes as chunks of 256, 256 and 88 KiB. An empty chunk is a failure just
    // when the source reports an error.
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChatAttachmentCopyChunk);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            target.cancelWriting();
            return false;
        }
        if (target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            return false;
        }
    }
    return target.commit();
}

} // namespace ChatAttachmentWriter
