#pragma once

#include "platform/desktop/read_once_pages.h"

#include <link.h>

#include <span>

// The process's own font mappings, from /proc/self/maps, and the relocation tables of every object the loader has
// mapped, from their program headers, each given back with madvise(MADV_DONTNEED): a private mapping that was never
// written reads the file again at its next touch.
class LinuxReadOncePages final : public ReadOncePages {
public:
    std::uint64_t release() override;

    // The whole pages of the relocation tables the loader is done with in the object loaded at base: those it
    // applied as it bound the object, and the calls' table only when the object binds them all at load. Only pages
    // of a read-only segment outside the part made read-only after relocation, so never a written page; nothing
    // of an object whose relocations write into its code.
    [[nodiscard]] static QList<Range> relocationTablesOf(std::uintptr_t base, std::span<const ElfW(Phdr)> headers,
        std::span<const ElfW(Dyn)> dynamic, std::uintptr_t pageSize);
    // The same for an object as the loader lists it, its dynamic entries read where it mapped them.
    [[nodiscard]] static QList<Range> relocationTablesOf(const dl_phdr_info &object);
};
