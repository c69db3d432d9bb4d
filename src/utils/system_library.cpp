/*
 * Loads a library at construction and looks up its symbols, reporting either failure through the
 * caller's fail function.
 */
#include "utils/system_library.h"

SystemLibrary::SystemLibrary(const QString &name, int majorVersion, Failure fail)
    : m_library(name, majorVersion)
    , m_fail(fail)
{
    if (!m_library.load())
        m_fail("the library " + name.toStdString() + " cannot be loaded: " + m_library.errorString().toStdString());
}

QFunctionPointer SystemLibrary::address(const char *symbol)
{
    const QFunctionPointer found = m_library.resolve(symbol);
    if (!found)
        m_fail("the library " + m_library.fileName().toStdString() + " lacks " + symbol);
    // Null gets here only if fail returned instead of throwing.
    return found;
}
