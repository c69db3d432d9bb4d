#pragma once

#include <QString>

#include <optional>

// The refresh indicator of the home tab. Idle is (false, none, false).
struct HomeRefreshStatus final {
    // A foreground refresh or a category load is running.
    bool isRefreshing = false;
    // The notice of the last failed refresh or category load.
    std::optional<QString> errorMessage;
    // The content on screen still belongs to the category selected before the current one.
    bool retainingPreviousCategory = false;

    friend bool operator==(const HomeRefreshStatus &, const HomeRefreshStatus &) = default;
};
