#include "platform/audio/audio_module.h"

#include "platform/audio/audio_module_location.h"
#include "utils/module_library.h"

namespace audio_module {

AudioModule *loadAudioModuleFrom(const QStringList &folders, QString *error)
{
    const ModuleLibrary::Open open = [](QFunctionPointer entry) -> void * {
        return reinterpret_cast<Entry>(entry)(kInterfaceVersion);
    };
    return static_cast<AudioModule *>(ModuleLibrary::loadFrom(folders, QString::fromUtf8(kAudioModuleFileName), kEntryName, open,
        QStringLiteral("the audio module"), error));
}

AudioModule *loadAudioModule(QString *error)
{
    struct Loaded {
        AudioModule *module = nullptr;
        QString error;
    };
    static const Loaded loaded = [] {
        Loaded found;
        found.module = loadAudioModuleFrom(ModuleLibrary::folders(kAudioModuleBuildFolder), &found.error);
        return found;
    }();
    if (error)
        *error = loaded.error;
    return loaded.module;
}

} // namespace audio_module
