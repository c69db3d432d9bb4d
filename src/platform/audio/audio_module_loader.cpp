/*
 * Supplies the audio module's file name, entry point and version to the shared module loader.
 */
#include "platform/audio/audio_module.h"

#include "platform/audio/audio_module_location.h"
#include "utils/module_library.h"

namespace audio_module {

AudioModule *loadAudioModuleFrom(const QStringList &folders, QString *error)
{
    return ModuleLibrary::loadModule<AudioModule>(
        folders, kAudioModuleFileName, kEntryName, kInterfaceVersion, QStringLiteral("the audio module"), error);
}

AudioModule *loadAudioModule(QString *error)
{
    // loadOnce() takes the folder-based function above as its loading step, with the build folder.
    return ModuleLibrary::loadOnce<AudioModule, &loadAudioModuleFrom>(kAudioModuleBuildFolder, error);
}

} // namespace audio_module
