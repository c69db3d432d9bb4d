/*
 * Ties the general module loading to the keychain interface: one function looks through given
 * folders for the library by file name, entry point and version, and the other runs that search
 * through loadOnce.
 */
#include "platform/storage/keychain_module.h"

#include "platform/storage/keychain_module_location.h"
#include "utils/module_library.h"

namespace keychain_module {

KeychainModule *loadKeychainModuleFrom(const QStringList &folders, QString *error)
{
    return ModuleLibrary::loadModule<KeychainModule>(
        folders, kKeychainModuleFileName, kEntryName, kInterfaceVersion, QStringLiteral("the keychain module"), error);
}

KeychainModule *loadKeychainModule(QString *error)
{
    return ModuleLibrary::loadOnce<KeychainModule, &loadKeychainModuleFrom>(kKeychainModuleBuildFolder, error);
}

} // namespace keychain_module
