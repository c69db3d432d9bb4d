/*
 * Tries a library file in one folder after another and returns the module its exported entry
 * makes. loadFrom notes one reason for each folder that fails and joins them into the error when
 * none succeeds; folders supplies the list to try.
 */
#include "utils/module_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ModuleLibrary {

void *loadFrom(const QStringList &folders, const QString &fileName, const char *entryName, const Open &open,
    const QString &what, QString *error)
{
    QStringList failures;
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo::exists(path)) {
            failures.append(path + QStringLiteral(" is missing"));
            continue;
        }
        // Never unloaded (the QLibrary going does not unload it).
        QLibrary library(path);
        if (!library.load()) {
            failures.append(library.errorString());
            continue;
        }
        const QFunctionPointer entry = library.resolve(entryName);
        // A missing entry and an entry that answers null both end up below, where `entry` decides
        // which reason is noted.
        if (void *module = entry ? open(entry) : nullptr) {
            if (error)
                error->clear();
            return module;
        }
        failures.append(path + (entry ? QStringLiteral(" is of another build") : QStringLiteral(" lacks its entry")));
        // Lets go of the refused library before the next folder is tried.
        library.unload();
    }
    if (error)
        *error = what + QStringLiteral(" cannot be loaded: ") + failures.join(QStringLiteral("; "));
    return nullptr;
}

QStringList folders(const char *buildFolder)
{
    QStringList found;
    // applicationDirPath needs the application object to exist.
    if (QCoreApplication::instance())
        found.append(QCoreApplication::applicationDirPath());
    // A build folder equal to the executable's would otherwise be tried and reported twice.
    if (buildFolder && buildFolder[0] != '\0' && !found.contains(QString::fromUtf8(buildFolder)))
        found.append(QString::fromUtf8(buildFolder));
    return found;
}

} // namespace ModuleLibrary
