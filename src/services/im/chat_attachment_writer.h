#pragma once

#include <QByteArray>
#include <QString>

// Atomic writes of a saved attachment to the place the user picked. Both report false, never true, when the
// file could not be written completely; the target is then left as it was.
namespace ChatAttachmentWriter {

[[nodiscard]] bool writeBytes(const QString &path, const QByteArray &bytes);
// Copies a downloaded or local file in chunks, without loading it whole.
[[nodiscard]] bool copyFile(const QString &sourcePath, const QString &targetPath);

} // namespace ChatAttachmentWriter
