#pragma once

#include <QLibrary>
#include <QString>

#include <string>

// A library of the system, loaded when a caller first needs it and kept loaded for good (for code that only some
// runs reach, so a start loads nothing of it). A library or a function that cannot be had calls fail, which throws
// the caller's own error.
class SystemLibrary final {
public:
    using Failure = void (*)(const std::string &message);

    SystemLibrary(const QString &name, int majorVersion, Failure fail);

    // Sets function to the library's symbol of that name.
    template<class F> void resolve(const char *symbol, F &function) { function = reinterpret_cast<F>(address(symbol)); }

private:
    [[nodiscard]] QFunctionPointer address(const char *symbol);

    QLibrary m_library;
    Failure m_fail;
};
