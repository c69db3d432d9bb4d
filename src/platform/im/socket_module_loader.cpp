#include "platform/im/socket_module.h"

#include "platform/im/socket_module_location.h"
#include "utils/module_library.h"

namespace socket_module {

SocketModule *loadSocketModuleFrom(const QStringList &folders, QString *error)
{
    const ModuleLibrary::Open open = [](QFunctionPointer entry) -> void * {
        return reinterpret_cast<Entry>(entry)(kInterfaceVersion);
    };
    return static_cast<SocketModule *>(ModuleLibrary::loadFrom(folders, QString::fromUtf8(kSocketModuleFileName), kEntryName, open,
        QStringLiteral("the socket module"), error));
}

SocketModule *loadSocketModule(QString *error)
{
    struct Loaded {
        SocketModule *module = nullptr;
        QString error;
    };
    static const Loaded loaded = [] {
        Loaded found;
        found.module = loadSocketModuleFrom(ModuleLibrary::folders(kSocketModuleBuildFolder), &found.error);
        return found;
    }();
    if (error)
        *error = loaded.error;
    return loaded.module;
}

} // namespace socket_module
