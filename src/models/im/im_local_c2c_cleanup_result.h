#pragma once

#include <QString>

#include <optional>

// One step of deleting the local copies of an ended one-to-one conversation's messages.
struct ImLocalC2cCleanupResult final {
    bool completed = false; // nothing older remains
    std::optional<QString> nextCursor; // set only when the page was full; handed back unchanged

    friend bool operator==(const ImLocalC2cCleanupResult &, const ImLocalC2cCleanupResult &) = default;
};
