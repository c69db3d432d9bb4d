#pragma once

#include <memory>

namespace detail {
class ProviderElementBase;
struct KeepAliveState;
} // namespace detail

// Keeps an auto-dispose value alive while open (`ref.keepAlive()`). It is a handle, not a guard:
// dropping it leaves the link open; close() releases it, and a rebuild or disposal of the value
// closes every link the value's build opened.
class KeepAliveLink final {
public:
    KeepAliveLink() = default;

    void close();
    [[nodiscard]] bool isOpen() const;

private:
    friend class detail::ProviderElementBase;
    explicit KeepAliveLink(std::shared_ptr<detail::KeepAliveState> state);

    std::shared_ptr<detail::KeepAliveState> m_state;
};
