/*
 * Guards a factory's access to its element: calls lock the weak handle through element() and
 * compare the build number, throwing once that build is over. mounted() makes the same test
 * without throwing.
 */
#include "providers/ref.h"

#include "providers/provider_container.h"

#include <stdexcept>

Ref::Ref(std::weak_ptr<detail::ProviderElementBase> element, quint64 build)
    : m_element(std::move(element))
    , m_build(build)
{
}

std::shared_ptr<detail::ProviderElementBase> Ref::element() const
{
    auto element = m_element.lock();
    if (!element || !element->isMounted(m_build))
        throw std::logic_error("Ref used after its provider value was rebuilt or disposed"
            + (element ? ": " + element->name() : std::string()));
    return element;
}

void Ref::onDispose(std::function<void()> callback) const
{
    element()->addDisposeCallback(std::move(callback));
}

KeepAliveLink Ref::keepAlive() const
{
    return element()->keepAlive();
}

void Ref::invalidateSelf() const
{
    auto self = element();
    // Declared after self, so the batch ends while self still holds the element, even if the
    // invalidation drops other owners.
    detail::Batch batch(self->container());
    self->invalidate();
}

bool Ref::mounted() const
{
    const auto element = m_element.lock();
    return element && element->isMounted(m_build);
}

ProviderContainer &Ref::container() const
{
    return element()->container();
}
