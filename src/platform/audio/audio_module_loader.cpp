#include "platform/audio/audio_module.h"

#include "platform/audio/audio_module_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace audio_module {

AudioModule *loadAudioModuleFrom(const QStringList &folders, QString *error)
{
    QStringList failures;
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(QString::fromUtf8(kAudioModuleFileName));
        if (!QFileInfo::exists(path)) {
            failures.append(path + QStringLiteral(" is missing"));
            continue;
        }
        // Never unloaded: the players it made run its code until the process ends.
        QLibrary library(path);
        if (!library.load()) {
            failures.append(library.errorString());
            continue;
        }
        const auto entry = reinterpret_cast<Entry>(library.resolve(kEntryName));
        if (AudioModule *module = entry ? entry(kInterfaceVersion) : nullptr) {
            if (error)
                error->clear();
            return module;
        }
        failures.append(path + (entry ? QStringLiteral(" is of another build") : QStringLiteral(" lacks its entry")));
        library.unload();
    }
    if (error)
        *error = QStringLiteral("the audio module cannot be loaded: ") + failures.join(QStringLiteral("; "));
    return nullptr;
}

AudioModule *loadAudioModule(QString *error)
{
    struct Loaded {
        AudioModule *module = nullptr;
        QString error;
    };
    static const Loaded loaded = [] {
        QStringList folders;
        if (QCoreApplication::instance())
            folders.append(QCoreApplication::applicationDirPath());
        if (kAudioModuleBuildFolder[0] != '\0')
            folders.append(QString::fromUtf8(kAudioModuleBuildFolder));
        Loaded found;
        found.module = loadAudioModuleFrom(folders, &found.error);
        return found;
    }();
    if (error)
        *error = loaded.error;
    return loaded.module;
}

} // namespace audio_module
