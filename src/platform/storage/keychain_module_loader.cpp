#include "platform/storage/keychain_module.h"

#include "platform/storage/keychain_module_location.h"
#include "utils/module_library.h"

namespace keychain_module {

KeychainModule *loadKeychainModuleFrom(const QStringList &folders, QString *error)
{
    const ModuleLibrary::Open open = [](QFunctionPointer entry) -> void * {
        return reinterpret_cast<Entry>(entry)(kInterfaceVersion);
    };
    return static_cast<KeychainModule *>(ModuleLibrary::loadFrom(folders, QString::fromUtf8(kKeychainModuleFileName),
        kEntryName, open, QStringLiteral("the keychain module"), error));
}

KeychainModule *loadKeychainModule(QString *error)
{
    struct Loaded {
        KeychainModule *module = nullptr;
        QString error;
    };
    static const Loaded loaded = [] {
        Loaded found;
        found.module = loadKeychainModuleFrom(ModuleLibrary::folders(kKeychainModuleBuildFolder), &found.error);
        return found;
    }();
    if (error)
        *error = loaded.error;
    return loaded.module;
}

} // namespace keychain_module
