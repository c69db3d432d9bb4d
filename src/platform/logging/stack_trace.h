#pragma once

#include <QString>

#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

// Where a call was written: file, line, column and function, taken at the caller as a default argument.
struct CallSite final {
    const char *file = "";
    int line = 0;
    int column = 0;
    const char *function = "";

#if defined(__cpp_lib_source_location)
    static CallSite current(std::source_location site = std::source_location::current())
    {
        return { site.file_name(), int(site.line()), int(site.column()), site.function_name() };
    }
#else
    static CallSite current(const char *file = __builtin_FILE(), int line = __builtin_LINE(),
        int column = __builtin_COLUMN(), const char *function = __builtin_FUNCTION())
    {
        return { file, line, column, function };
    }
#endif
};

// The text of the current call stack, one frame a line, for diagnostics that name where in the client's own code a
// failure was caught. The first line is the catch site, written "#0 <function> (src/<path>:<line>:<column>)" with the
// path relative to the source root; the lines after it are the frames the C library's unwinder gives (module,
// symbol and address), which name no source file of the client's. Never throws; an empty text when nothing could
// be taken.
[[nodiscard]] QString currentStackTrace(CallSite site = CallSite::current());

// "src/viewmodels/x.cpp" from "/home/me/marovane/src/viewmodels/x.cpp": the path after its last "/src/"
// component, or the path as it is when it has none.
[[nodiscard]] QString sourceRootRelativePath(const char *path);
