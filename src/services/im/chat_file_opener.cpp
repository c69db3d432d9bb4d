#include "services/im/chat_file_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

std::optional<ChatFileOpenResult> openChatFile(const QString &localPath)
{
    if (localPath.trimmed().isEmpty())
        return std::nullopt;
    const QFileInfo info(localPath);
    if (!info.isFile())
        return ChatFileOpenResult{QStringLiteral("fileNotFound"), QStringLiteral("文件不存在")};
    // Only a local file URL is handed over, so a path can never be taken for a web or script address.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
        return ChatFileOpenResult{QStringLiteral("noAppToOpen"), QStringLiteral("没有可打开此文件的应用")};
    return ChatFileOpenResult{QStringLiteral("done"), QString()};
}
