#include "platform/desktop/linux_read_once_pages.h"

#include <QFile>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// The loader of some systems adds the load address to the dynamic entries it reads; others leave the offsets
// the link wrote. An object is never loaded below its own size, so a value under the load address is an offset.
std::uintptr_t addressIn(std::uintptr_t base, std::uintptr_t value)
{
    return value >= base ? value : base + value;
}

bool insideReadOnlySegment(
    const ReadOncePages::Range &range, std::uintptr_t base, std::span<const ElfW(Phdr)> headers)
{
    for (const ElfW(Phdr) &header : headers) {
        const std::uintptr_t begin = base + header.p_vaddr;
        if (header.p_type == PT_GNU_RELRO && range.begin < begin + header.p_memsz && begin < range.end)
            return false;
    }
    return std::any_of(headers.begin(), headers.end(), [&](const ElfW(Phdr) &header) {
        const std::uintptr_t begin = base + header.p_vaddr;
        return header.p_type == PT_LOAD && header.p_flags == PF_R && range.begin >= begin
            && range.end <= begin + header.p_filesz;
    });
}

struct DynamicSpan {
    ElfW(Sxword) addressTag;
    ElfW(Sxword) sizeTag;
};

std::uint64_t releaseRanges(const QList<ReadOncePages::Range> &ranges)
{
    std::uint64_t released = 0;
    for (const ReadOncePages::Range &range : ranges) {
        if (madvise(reinterpret_cast<void *>(range.begin), range.end - range.begin, MADV_DONTNEED) == 0)
            released += range.end - range.begin;
    }
    return released;
}

// Called for each loaded object with the loader's list held: the object stays mapped while its pages go back.
// (Only the event loop's thread ever unloads a library of ours, and Qt keeps the plugins it loads.)
int releaseRelocationTables(dl_phdr_info *info, std::size_t, void *data)
{
    *static_cast<std::uint64_t *>(data) += releaseRanges(LinuxReadOncePages::relocationTablesOf(*info));
    return 0;
}

} // namespace

QList<ReadOncePages::Range> LinuxReadOncePages::relocationTablesOf(const dl_phdr_info &object)
{
    const std::span<const ElfW(Phdr)> headers(object.dlpi_phdr, object.dlpi_phnum);
    const auto dynamicHeader = std::find_if(
        headers.begin(), headers.end(), [](const ElfW(Phdr) &header) { return header.p_type == PT_DYNAMIC; });
    if (dynamicHeader == headers.end())
        return {};
    const auto *dynamic = reinterpret_cast<const ElfW(Dyn) *>(object.dlpi_addr + dynamicHeader->p_vaddr);
    std::size_t count = 0;
    while (dynamic[count].d_tag != DT_NULL)
        ++count;
    return relocationTablesOf(object.dlpi_addr, headers, std::span<const ElfW(Dyn)>(dynamic, count),
        std::uintptr_t(sysconf(_SC_PAGESIZE)));
}

QList<ReadOncePages::Range> LinuxReadOncePages::relocationTablesOf(std::uintptr_t base,
    std::span<const ElfW(Phdr)> headers, std::span<const ElfW(Dyn)> dynamic, std::uintptr_t pageSize)
{
    bool bindsAtLoad = false;
    for (const ElfW(Dyn) &entry : dynamic) {
        if (entry.d_tag == DT_NULL)
            break;
        if (entry.d_tag == DT_TEXTREL || (entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_TEXTREL)))
            return {};
        bindsAtLoad = bindsAtLoad || entry.d_tag == DT_BIND_NOW
            || (entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_BIND_NOW))
            || (entry.d_tag == DT_FLAGS_1 && (entry.d_un.d_val & DF_1_NOW));
    }
    std::vector<DynamicSpan> tables { { DT_RELA, DT_RELASZ }, { DT_REL, DT_RELSZ }, { DT_RELR, DT_RELRSZ } };
    if (bindsAtLoad)
        tables.push_back({ DT_JMPREL, DT_PLTRELSZ });

    std::vector<Range> spans;
    for (const DynamicSpan &table : tables) {
        std::uintptr_t address = 0;
        std::uintptr_t size = 0;
        for (const ElfW(Dyn) &entry : dynamic) {
            if (entry.d_tag == table.addressTag)
                address = entry.d_un.d_ptr;
            else if (entry.d_tag == table.sizeTag)
                size = entry.d_un.d_val;
        }
        if (address != 0 && size != 0) {
            const std::uintptr_t begin = addressIn(base, address);
            spans.push_back({ begin, begin + size });
        }
    }
    // The tables lie side by side: joined first (across gaps under a page, whose few bytes read again from the file
    // if anything reads them), so the pages they share go back too.
    std::sort(spans.begin(), spans.end(), [](const Range &a, const Range &b) { return a.begin < b.begin; });
    std::vector<Range> joined;
    for (const Range &span : spans) {
        if (!joined.empty() && span.begin < joined.back().end + pageSize)
            joined.back().end = std::max(joined.back().end, span.end);
        else
            joined.push_back(span);
    }

    QList<Range> pages;
    for (const Range &span : joined) {
        const Range whole { (span.begin + pageSize - 1) & ~(pageSize - 1), span.end & ~(pageSize - 1) };
        if (whole.end > whole.begin && insideReadOnlySegment(whole, base, headers))
            pages.append(whole);
    }
    return pages;
}

std::uint64_t LinuxReadOncePages::release()
{
    std::uint64_t released = 0;
    QFile maps(QStringLiteral("/proc/self/maps"));
    // The maps file is generated as it is read: readAll, not its size.
    if (maps.open(QIODevice::ReadOnly))
        released += releaseRanges(fontMappingsIn(maps.readAll()));
    dl_iterate_phdr(&releaseRelocationTables, &released);
    return released;
}
