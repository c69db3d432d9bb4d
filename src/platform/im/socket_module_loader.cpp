#include "platform/im/socket_module.h"

#include "platform/im/socket_module_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace socket_module {

SocketModule *loadSocketModuleFrom(const QStringList &folders, QString *error)
{
    QStringList failures;
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(QString::fromUtf8(kSocketModuleFileName));
        if (!QFileInfo::exists(path)) {
            failures.append(path + QStringLiteral(" is missing"));
            continue;
        }
        // Never unloaded: the sockets it made run its code until the process ends.
        QLibrary library(path);
        if (!library.load()) {
            failures.append(library.errorString());
            continue;
        }
        const auto entry = reinterpret_cast<Entry>(library.resolve(kEntryName));
        if (SocketModule *module = entry ? entry(kInterfaceVersion) : nullptr) {
            if (error)
                error->clear();
            return module;
        }
        failures.append(path + (entry ? QStringLiteral(" is of another build") : QStringLiteral(" lacks its entry")));
        library.unload();
    }
    if (error)
        *error = QStringLiteral("the socket module cannot be loaded: ") + failures.join(QStringLiteral("; "));
    return nullptr;
}

SocketModule *loadSocketModule(QString *error)
{
    struct Loaded {
        SocketModule *module = nullptr;
        QString error;
    };
    static const Loaded loaded = [] {
        QStringList folders;
        if (QCoreApplication::instance())
            folders.append(QCoreApplication::applicationDirPath());
        if (kSocketModuleBuildFolder[0] != '\0')
            folders.append(QString::fromUtf8(kSocketModuleBuildFolder));
        Loaded found;
        found.module = loadSocketModuleFrom(folders, &found.error);
        return found;
    }();
    if (error)
        *error = loaded.error;
    return loaded.module;
}

} // namespace socket_module
