/*
 * Binds the generic module loader to the socket module: the one-time load runs the folder search,
 * which passes on the file name, entry point and interface version.
 */
#include "platform/im/socket_module.h"

#include "platform/im/socket_module_location.h"
#include "utils/module_library.h"

namespace socket_module {

SocketModule *loadSocketModuleFrom(const QStringList &folders, QString *error)
{
    return ModuleLibrary::loadModule<SocketModule>(
        folders, kSocketModuleFileName, kEntryName, kInterfaceVersion, QStringLiteral("the socket module"), error);
}

SocketModule *loadSocketModule(QString *error)
{
    return ModuleLibrary::loadOnce<SocketModule, &loadSocketModuleFrom>(kSocketModuleBuildFolder, error);
}

} // namespace socket_module
