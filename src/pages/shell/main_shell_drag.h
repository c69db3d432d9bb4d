#pragma once

#include "stores/navigation/primary_tab_swipe_direction.h"

#include <optional>

// The shell's own horizontal drag: a drag of at least 72 pixels across a tab root, started and ended
// on the same tab with no text field being edited, asks for the neighbouring tab.
class MainShellDrag final {
public:
    static constexpr double kSwipeDistance = 72;

    void start(int currentTab, bool tabBarShown, bool editing);
    void update(double dx, bool editing);
    void cancel();
    // The direction to request, or none.
    [[nodiscard]] std::optional<PrimaryTabSwipeDirection> end(int currentTab, bool tabBarShown, bool editing);

    [[nodiscard]] double distance() const { return m_distance; }

private:
    double m_distance = 0;
    bool m_dragging = false;
    std::optional<int> m_startTab;
};
