/*
 * Registers chat listeners by kind and calls them back. The add overloads share addOnce and the
 * list dispatchers share dispatchToLive, so the four lists follow the same rules, while the
 * connection listener is a single pointer. The set holds bare pointers and deletes no listener.
 */
#include "platform/im/im_sdk_listener_set.h"

#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_listeners.h"

namespace {

// With A, B and C registered, if A removes B and adds D, this round calls A and C; D waits for the
// next one.
template<typename L> void dispatchToLive(const QList<L *> &live, const std::function<void(L &)> &fn)
{
    // `live` may change while a listener runs: each round walks a copy and skips the ones removed meanwhile.
    const QList<L *> snapshot = live;
    // The check compares pointer values before dereferencing, so a listener removed and destroyed
    // during the round is not touched.
    for (auto *listener : snapshot)
        if (live.contains(listener))
            fn(*listener);
}

template<typename L> ImSdkResult<void> addOnce(QList<L *> &listeners, L *listener)
{
    // Keeping null out of the lists lets dispatchToLive dereference its entries without a check.
    if (!listener)
        return {ImSdkCode::kInvalidParameters, QStringLiteral("no listener")};
    if (!listeners.contains(listener))
        listeners.append(listener);
    return {};
}

} // namespace

ImSdkResult<void> ImSdkListenerSet::add(ImSdkAdvancedMessageListener *listener)
{
    return addOnce(m_messages, listener);
}

ImSdkResult<void> ImSdkListenerSet::add(ImSdkConversationListener *listener)
{
    return addOnce(m_conversations, listener);
}

ImSdkResult<void> ImSdkListenerSet::add(ImSdkGroupListener *listener)
{
    return addOnce(m_groups, listener);
}

ImSdkResult<void> ImSdkListenerSet::add(ImSdkUserStatusListener *listener)
{
    return addOnce(m_userStatuses, listener);
}

void ImSdkListenerSet::clear()
{
    m_connection = nullptr;
    m_messages.clear();
    m_conversations.clear();
    m_groups.clear();
    m_userStatuses.clear();
}

void ImSdkListenerSet::dispatchConnection(const std::function<void(ImSdkConnectionListener &)> &fn) const
{
    if (m_connection)
        fn(*m_connection);
}

void ImSdkListenerSet::dispatchMessage(const std::function<void(ImSdkAdvancedMessageListener &)> &fn) const
{
    dispatchToLive(m_messages, fn);
}

void ImSdkListenerSet::dispatchConversation(const std::function<void(ImSdkConversationListener &)> &fn) const
{
    dispatchToLive(m_conversations, fn);
}

void ImSdkListenerSet::dispatchGroup(const std::function<void(ImSdkGroupListener &)> &fn) const
{
    dispatchToLive(m_groups, fn);
}

void ImSdkListenerSet::dispatchUserStatus(const std::function<void(ImSdkUserStatusListener &)> &fn) const
{
    dispatchToLive(m_userStatuses, fn);
}
