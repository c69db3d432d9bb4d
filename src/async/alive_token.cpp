/*
 * Flags hold only a weak reference to the token's shared block, so destroying or replacing that
 * block kills them.
 */
#include "async/alive_token.h"

#include <utility>

AliveFlag::AliveFlag(std::weak_ptr<const void> owner)
    : m_owner(std::move(owner))
{
}

AliveToken::AliveToken()
    : m_alive(std::make_shared<const bool>(true))
{
}

AliveFlag AliveToken::flag() const
{
    return AliveFlag(m_alive);
}

void AliveToken::renew()
{
    m_alive = std::make_shared<const bool>(true);
}
