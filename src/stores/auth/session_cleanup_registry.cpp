/*
 * Appends named entries to the end of their lists, which keeps registration order; a repeated name
 * adds a second entry.
 */
#include "stores/auth/session_cleanup_registry.h"

void SessionCleanupRegistry::addAccountClear(std::string name, AccountClear clear)
{
    m_accountClears.push_back({ std::move(name), std::move(clear) });
}

void SessionCleanupRegistry::addInvalidation(std::string name, Invalidation invalidate)
{
    m_invalidations.push_back({ std::move(name), std::move(invalidate) });
}
