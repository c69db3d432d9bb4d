/*
 * Decides whether a change is accepted, and counts only the accepted ones.
 */
#include "platform/storage/in_memory_preferences_store.h"

bool InMemoryPreferencesStore::persist(const Json &)
{
    if (m_failWrites)
        return false;
    ++m_writeCount;
    return true;
}
