/*
 * Judges whether a received file could run as a program, and hands files to the desktop's default
 * application. The two entry points are independent: openChatFile does not consult
 * chatFileMayRunCode, so a caller that wants the check has to make it first. The check goes from
 * names to permissions to content, and the first hit decides.
 */
#include "services/im/chat_file_opener.h"

#include "platform/desktop/desktop_opener.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// Entries are lower case and without the dot, the form suffixOfName returns.
const QStringList &programFileSuffixes()
{
    static const QStringList suffixes { QStringLiteral("exe"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("com"), QStringLiteral("msi"), QStringLiteral("ps1"), QStringLiteral("vbs"),
        QStringLiteral("js"), QStringLiteral("jar"), QStringLiteral("sh"), QStringLiteral("desktop"),
        QStringLiteral("appimage") };
    return suffixes;
}

QString suffixOfName(QString name)
{
    // Windows drops trailing dots and blanks from a name, so "setup.exe. " still runs as "setup.exe".
    while (!name.isEmpty() && (name.back() == QLatin1Char('.') || name.back().isSpace()))
        name.chop(1);
    // "Setup.EXE. " gives "exe", "a.tar.gz" gives "gz", and a name without a dot gives an empty
    // string, which matches no entry.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool startsWithShebang(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(2) == QByteArrayLiteral("#!");
}

} // namespace

bool chatFileMayRunCode(const QString &localPath)
{
    const QFileInfo given(localPath);
    // The given name is tested before the link is resolved: a link "run.exe" to "notes.txt" is
    // caught here, a link "notes.txt" to "run.sh" by the second test.
    if (programFileSuffixes().contains(suffixOfName(given.fileName())))
        return true;
    // Empty for a missing file or a dangling link, where there is nothing to run.
    const QString target = given.canonicalFilePath();
    if (target.isEmpty())
        return false;
    const QFileInfo resolved(target);
    if (programFileSuffixes().contains(suffixOfName(resolved.fileName())))
        return true;
    if (resolved.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup
            | QFileDevice::ExeOther))
        return true;
    return startsWithShebang(target);
}

std::optional<ChatFileOpenResult> openChatFile(const QString &localPath, DesktopOpener &opener)
{
    if (localPath.trimmed().isEmpty())
        return std::nullopt;
    const QFileInfo info(localPath);
    // Folders fail this test as well and are reported as not found.
    if (!info.isFile())
        return ChatFileOpenResult { QStringLiteral("fileNotFound"), QStringLiteral("文件不存在") };
    if (!opener.openLocalFile(info.absoluteFilePath()))
        return ChatFileOpenResult { QStringLiteral("noAppToOpen"), QStringLiteral("没有可打开此文件的应用") };
    return ChatFileOpenResult { QStringLiteral("done"), QString() };
}
