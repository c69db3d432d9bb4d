#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>

#include <functional>

// A library of ours that the client loads on first use, from beside its executable (and, in the developer build,
// from the build tree, where the test programs find it), and keeps loaded for good: the players or sockets it made
// run its code until the process ends. Its one exported function answers the module for an interface version,
// null when the version is not its own (a module left from another build).
namespace ModuleLibrary {

// Opens the entry the library exports: calls it with the interface version and answers the module, or null.
using Open = std::function<void *(QFunctionPointer entry)>;

// The module from the first of folders whose file loads and answers; null with every folder's reason in error,
// which begins with what (e.g. "the audio module").
[[nodiscard]] void *loadFrom(const QStringList &folders, const QString &fileName, const char *entryName,
    const Open &open, const QString &what, QString *error);

// The folders a module is looked for in: beside the executable, then buildFolder unless it is empty.
[[nodiscard]] QStringList folders(const char *buildFolder);

// The module of interface M from the first of folders that has it: its library exports `M *entry(int version)`,
// which is called with version.
template<class M>
[[nodiscard]] M *loadModule(const QStringList &folders, const char *fileName, const char *entryName, int version,
    const QString &what, QString *error)
{
    using Entry = M *(*)(int interfaceVersion);
    const Open open = [version](QFunctionPointer entry) -> void * { return reinterpret_cast<Entry>(entry)(version); };
    return static_cast<M *>(loadFrom(folders, QString::fromUtf8(fileName), entryName, open, what, error));
}

// The module LoadFrom finds in folders(buildFolder), looked for once for the process; null with the reason in error.
template<class M, M *(*LoadFrom)(const QStringList &folders, QString *error)>
[[nodiscard]] M *loadOnce(const char *buildFolder, QString *error)
{
    struct Loaded {
        M *module = nullptr;
        QString error;
    };
    static const Loaded loaded = [buildFolder] {
        Loaded found;
        found.module = LoadFrom(folders(buildFolder), &found.error);
        return found;
    }();
    if (error)
        *error = loaded.error;
    return loaded.module;
}

} // namespace ModuleLibrary
