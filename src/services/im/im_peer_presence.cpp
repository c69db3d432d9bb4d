/*
 * Copies each presence its watch reports into its own state.
 */
#include "services/im/im_peer_presence.h"

#include "services/im/im_presence_watch.h"

ImPeerPresence::ImPeerPresence(std::unique_ptr<ImPresenceWatch> watch)
    : StateHolder<ImUserPresence>(ImUserPresence::Unknown)
    , m_watch(std::move(watch))
{
    if (!m_watch)
        return;
    // Connected before start(), so that a value reported during the start is not missed.
    connect(m_watch.get(), &ImPresenceWatch::presenceChanged, this,
        [this](ImUserPresence presence) { setState(presence); });
    m_watch->start();
}

ImPeerPresence::~ImPeerPresence()
{
    dispose();
}

void ImPeerPresence::dispose()
{
    if (m_watch)
        m_watch->dispose();
}
