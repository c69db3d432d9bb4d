#pragma once

#include <stdexcept>

// The preferences store refused a sealed page-cache entry ("Display snapshot persistence failed"). For logs
// and callers' decisions; never shown to the user.
class PageCacheWriteError final : public std::runtime_error {
public:
    PageCacheWriteError()
        : std::runtime_error("Display snapshot persistence failed")
    {
    }
};
