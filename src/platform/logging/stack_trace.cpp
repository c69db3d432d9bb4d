/*
 * Builds a call stack text from the caller's own site and, with glibc, the frames found by
 * backtrace(). Other C libraries give the first line only.
 */
#include "platform/logging/stack_trace.h"

#include <QStringList>

#include <cstdlib>

#if defined(__GLIBC__)
#include <execinfo.h>
#endif

QString sourceRootRelativePath(const char *path)
{
    const QString text = QString::fromUtf8(path ? path : "");
    // The last match wins: "/src/app/src/x.cpp" gives "src/x.cpp".
    const qsizetype root = text.lastIndexOf(QLatin1String("/src/"));
    if (root >= 0)
        return text.mid(root + 1);
    return text;
}

QString currentStackTrace(CallSite site)
{
    try {
        QStringList lines;
        lines << QStringLiteral("#0 %1 (%2:%3:%4)")
                     .arg(QString::fromUtf8(site.function), sourceRootRelativePath(site.file))
                     .arg(site.line)
                     .arg(site.column);
#if defined(__GLIBC__)
        constexpr int kMaxFrames = 32;
        void *frames[kMaxFrames];
        const int count = backtrace(frames, kMaxFrames);
        if (char **symbols = count > 0 ? backtrace_symbols(frames, count) : nullptr) {
            // Frame 0 is this function.
            for (int i = 1; i < count; ++i)
                lines << QStringLiteral("#%1 %2").arg(i).arg(QString::fromLocal8Bit(symbols[i]));
            // The array and its strings are one allocation, so only the array is freed.
            std::free(symbols);
        }
#endif
        return lines.join(QLatin1Char('\n'));
    } catch (...) {
        // An exception while building the text ends here, so a catch handler can call this.
        return {};
    }
}
