#include "services/offline/fresh_read_zone.h"

namespace {

// All client code runs on the UI thread; thread_local only keeps a stray worker from seeing its zone.
thread_local FreshReadZone::Id g_current = 0;

} // namespace

FreshReadZone::Id FreshReadZone::current()
{
    return g_current;
}

FreshReadZone::Scope::Scope(Id zone)
    : m_previous(g_current)
{
    g_current = zone;
}

FreshReadZone::Scope::~Scope()
{
    g_current = m_previous;
}
