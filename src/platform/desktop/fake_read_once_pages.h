#pragma once

#include "platform/desktop/read_once_pages.h"

#include <functional>

// Counts the releases asked for, runs onRelease at each and releases nothing.
class FakeReadOncePages final : public ReadOncePages {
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
