#pragma once

// The router's handle on the branches the main shell hosts.
class ShellNavigation {
public:
    virtual ~ShellNavigation() = default;

    [[nodiscard]] virtual int currentBranchIndex() const = 0;
    // Shows the branch; with initialLocation its stack of pushed pages is dropped first.
    virtual void goBranch(int index, bool initialLocation) = 0;
};
