#pragma once

#include "api/creator/creator_summary.h"

#include <QList>

#include <optional>

// What the new creators screen shows: this week's star on its large card and the new creators below it.
struct TreasureCreatorsState final {
    // The first creator of the featured list, when there is one.
    std::optional<CreatorSummary> weeklyStar;
    // The new creators in the server's order, without the weekly star.
    QList<CreatorSummary> creators;
};
