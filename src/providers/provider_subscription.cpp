/*
 * Ties one listener to one provider element through two weak handles, so a subscription never
 * keeps the value or the listener alive. Destruction, move assignment and an explicit call all
 * detach through close().
 */
#include "providers/provider_subscription.h"

#include "providers/provider_element_base.h"

#include <utility>

ProviderSubscription::ProviderSubscription(
    std::weak_ptr<detail::ProviderElementBase> element, std::weak_ptr<detail::ListenerBase> listener)
    : m_element(std::move(element))
    , m_listener(std::move(listener))
{
}

ProviderSubscription::~ProviderSubscription()
{
    close();
}

ProviderSubscription::ProviderSubscription(ProviderSubscription &&other) noexcept
    : m_element(std::exchange(other.m_element, {}))
    , m_listener(std::exchange(other.m_listener, {}))
{
}

ProviderSubscription &ProviderSubscription::operator=(ProviderSubscription &&other) noexcept
{
    if (this != &other) {
        // The listener held so far is removed first; overwriting the handles alone would leave it
        // registered.
        close();
        m_element = std::exchange(other.m_element, {});
        m_listener = std::exchange(other.m_listener, {});
    }
    return *this;
}

void ProviderSubscription::close()
{
    // Both handles are emptied before the removal, so a second or re-entrant close() finds nothing
    // to lock.
    auto listener = std::exchange(m_listener, {}).lock();
    auto element = std::exchange(m_element, {}).lock();
    if (listener && element)
        element->removeListener(listener.get());
}

bool ProviderSubscription::isOpen() const
{
    const auto listener = m_listener.lock();
    return listener && listener->active && !m_element.expired();
}
