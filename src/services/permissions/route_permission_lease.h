#pragma once

#include <functional>

// A one-shot closer for what a permission flow opened over the current route: close() runs the close
// action the first time and does nothing afterwards.
class RoutePermissionLease final {
public:
    explicit RoutePermissionLease(std::function<void()> close);
    RoutePermissionLease(const RoutePermissionLease &) = delete;
    RoutePermissionLease &operator=(const RoutePermissionLease &) = delete;

    void close();
    [[nodiscard]] bool isClosed() const { return m_closed; }

private:
    std::function<void()> m_close;
    bool m_closed = false;
};
