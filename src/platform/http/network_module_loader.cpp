/*
 * Ties the generic library loader to the network module's type, file name, entry function and
 * interface version; the load-once path reuses the folder search as its loading step.
 */
#include "platform/http/network_module.h"

#include "platform/http/network_module_location.h"
#include "utils/module_library.h"

namespace network_module {

NetworkModule *loadNetworkModuleFrom(const QStringList &folders, QString *error)
{
    return ModuleLibrary::loadModule<NetworkModule>(
        folders, kNetworkModuleFileName, kEntryName, kInterfaceVersion, QStringLiteral("the network module"), error);
}

NetworkModule *loadNetworkModule(QString *error)
{
    return ModuleLibrary::loadOnce<NetworkModule, &loadNetworkModuleFrom>(kNetworkModuleBuildFolder, error);
}

} // namespace network_module
