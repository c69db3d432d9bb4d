#pragma once

#include <QString>

#include <optional>

// One location pattern of the route table. Segments beginning with ":" are path parameters.
struct RouteEntry final {
    QString pattern; // full path pattern, sub-routes written out
    std::optional<QString> name;
    // The shell branch that hosts the route (0 home ... 4 mine), or -1 for a top-level route.
    int branch = -1;
    // A sub-route of a branch that nonetheless opens above the shell.
    bool onRootNavigator = false;

    [[nodiscard]] bool isBranchRoot() const;
    [[nodiscard]] bool opensInBranch() const { return branch >= 0 && !onRootNavigator; }
};
