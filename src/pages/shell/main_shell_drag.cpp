#include "pages/shell/main_shell_drag.h"

#include <cmath>
#include <utility>

void MainShellDrag::start(int currentTab, bool tabBarShown, bool editing)
{
    m_distance = 0;
    m_startTab = currentTab;
    m_dragging = tabBarShown && !editing;
}

void MainShellDrag::update(double dx, bool editing)
{
    m_dragging = m_dragging && !editing;
    if (m_dragging)
        m_distance += dx;
}

void MainShellDrag::cancel()
{
    m_dragging = false;
    m_distance = 0;
}

std::optional<PrimaryTabSwipeDirection> MainShellDrag::end(int currentTab, bool tabBarShown, bool editing)
{
    const bool wasDragging = std::exchange(m_dragging, false);
    if (!wasDragging || editing || !tabBarShown || m_startTab != currentTab || std::abs(m_distance) < kSwipeDistance)
        return std::nullopt;
    return m_distance >= 0 ? PrimaryTabSwipeDirection::right : PrimaryTabSwipeDirection::left;
}
