#include "platform/storage/owner_only_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace OwnerOnlyFiles {

namespace {

constexpr auto kOthersPermissions = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

bool narrow(const QString &path, QFileDevice::Permissions wanted)
{
    // Nothing for the group and the others; what the owner lacks is given, so the content stays usable.
    const QFileDevice::Permissions now = QFile::permissions(path);
    if (!(now & kOthersPermissions) && (now & wanted) == wanted)
        return true;
    return QFile::setPermissions(path, wanted);
}

} // namespace

bool makeFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        const QString parent = info.absolutePath();
        if (!QDir().mkpath(parent))
            return false;
        // Made with its mode at once: no moment in which another user could open it. A racing maker is fine.
        if (!QDir().mkdir(info.absoluteFilePath(), kFolderPermissions) && !QFileInfo(path).isDir())
            return false;
    } else if (!info.isDir()) {
        return false;
    }
    return narrow(info.absoluteFilePath(), kFolderPermissions);
}

bool narrowFile(const QString &path)
{
    return QFileInfo(path).isFile() && narrow(path, kFilePermissions);
}

void narrowFiles(const QString &folder, const std::function<bool(const QString &fileName)> &owns)
{
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!owns || owns(info.fileName()))
            narrow(info.absoluteFilePath(), kFilePermissions);
    }
}

} // namespace OwnerOnlyFiles
