#include "platform/desktop/linux_font_pages.h"

#include <QFile>

#include <sys/mman.h>

std::uint64_t LinuxFontPages::release()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    // The maps file is generated as it is read: readAll, not its size.
    const QByteArray text = maps.readAll();
    std::uint64_t released = 0;
    for (const Range &range : fontMappingsIn(text)) {
        if (madvise(reinterpret_cast<void *>(range.begin), range.end - range.begin, MADV_DONTNEED) == 0)
            released += range.end - range.begin;
    }
    return released;
}
