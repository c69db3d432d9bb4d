/*
 * Derives the data folder, cache folder and credential service name from one process-wide profile
 * folder, or from the system's locations when it is empty. The folder is found by
 * profileFromArguments() and set through useProfile().
 */
#include "platform/storage/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace AppPaths {
namespace {

QString &profileFolder()
{
    static QString folder;
    return folder;
}

} // namespace

void useProfile(const QString &folder)
{
    // Made absolute so that a later change of working directory cannot move the paths or rename
    // the credential service.
    profileFolder() = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

QString dataDir()
{
    if (!profileFolder().isEmpty())
        return profileFolder() + QStringLiteral("/data");
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString cacheDir()
{
    if (!profileFolder().isEmpty())
        return profileFolder() + QStringLiteral("/cache");
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString secureStoreService()
{
    if (!profileFolder().isEmpty())
        return QStringLiteral("MaroVane/") + profileFolder();
    return QStringLiteral("MaroVane");
}

QString profileFromArguments(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        // A trailing "--profile" with nothing after it is passed over and yields an empty result.
        if (argument == QLatin1String("--profile") && i + 1 < argc)
            return QString::fromLocal8Bit(argv[i + 1]);
        // The prefix is 10 characters long, so "--profile=/tmp/a" gives "/tmp/a".
        if (argument.startsWith(QLatin1String("--profile=")))
            return argument.mid(10);
    }
    return {};
}

} // namespace AppPaths
