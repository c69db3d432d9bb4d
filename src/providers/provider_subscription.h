#pragma once

#include <memory>

namespace detail {
class ProviderElementBase;
class ListenerBase;
} // namespace detail

// An open listener on one provider value (ProviderContainer::listen). Move-only; closing it, or
// destroying it, removes the listener, and an auto-dispose value nobody uses any more is disposed
// after the current event. Safe to close after the container is gone.
class ProviderSubscription final {
public:
    ProviderSubscription() = default;
    ProviderSubscription(
        std::weak_ptr<detail::ProviderElementBase> element, std::weak_ptr<detail::ListenerBase> listener);
    ~ProviderSubscription();
    ProviderSubscription(ProviderSubscription &&other) noexcept;
    ProviderSubscription &operator=(ProviderSubscription &&other) noexcept;
    ProviderSubscription(const ProviderSubscription &) = delete;
    ProviderSubscription &operator=(const ProviderSubscription &) = delete;

    void close();
    [[nodiscard]] bool isOpen() const;

private:
    std::weak_ptr<detail::ProviderElementBase> m_element;
    std::weak_ptr<detail::ListenerBase> m_listener;
};
