#pragma once

#include "platform/desktop/font_pages.h"

#include <functional>

// Counts the releases asked for, runs onRelease at each and releases nothing.
class FakeFontPages final : public FontPages {
public:
    std::uint64_t release() override
    {
        ++releases;
        if (onRelease)
            onRelease();
        return 0;
    }

    int releases = 0;
    std::function<void()> onRelease;
};
