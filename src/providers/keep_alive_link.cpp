/*
 * Closes a keep-alive link at most once: the shared flag drops before the element, if still alive,
 * is told.
 */
#include "providers/keep_alive_link.h"

#include "providers/provider_element_base.h"

KeepAliveLink::KeepAliveLink(std::shared_ptr<detail::KeepAliveState> state)
    : m_state(std::move(state))
{
}

void KeepAliveLink::close()
{
    if (!isOpen())
        return;
    m_state->open = false;
    if (auto element = m_state->element.lock())
        element->linkClosed();
}

bool KeepAliveLink::isOpen() const
{
    return m_state && m_state->open;
}
