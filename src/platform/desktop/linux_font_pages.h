#pragma once

#include "platform/desktop/font_pages.h"

// The process's own font mappings, from /proc/self/maps, each given back with madvise(MADV_DONTNEED): a private
// mapping that was never written reads the file again at its next touch.
class LinuxFontPages final : public FontPages {
public:
    std::uint64_t release() override;
};
