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

} // namespace ModuleLibrary
