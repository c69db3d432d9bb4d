#pragma once

#include "platform/im/im_sdk_result.h"

#include <QList>

#include <functional>

class ImSdkAdvancedMessageListener;
class ImSdkConnectionListener;
class ImSdkConversationListener;
class ImSdkGroupListener;
class ImSdkUserStatusListener;

// The listeners registered with one chat SDK: one connection listener and lists of the others. A listener is
// added once however often it is registered, and a listener removed by an earlier one during a dispatch is not
// called in that round.
class ImSdkListenerSet final {
public:
    void setConnection(ImSdkConnectionListener *listener) { m_connection = listener; }
    // kInvalidParameters for a null listener.
    ImSdkResult<void> add(ImSdkAdvancedMessageListener *listener);
    ImSdkResult<void> add(ImSdkConversationListener *listener);
    ImSdkResult<void> add(ImSdkGroupListener *listener);
    ImSdkResult<void> add(ImSdkUserStatusListener *listener);
    void remove(ImSdkAdvancedMessageListener *listener) { m_messages.removeAll(listener); }
    void remove(ImSdkConversationListener *listener) { m_conversations.removeAll(listener); }
    void remove(ImSdkGroupListener *listener) { m_groups.removeAll(listener); }
    void remove(ImSdkUserStatusListener *listener) { m_userStatuses.removeAll(listener); }
    // Forgets every listener, the connection listener too.
    void clear();

    void dispatchConnection(const std::function<void(ImSdkConnectionListener &)> &fn) const;
    void dispatchMessage(const std::function<void(ImSdkAdvancedMessageListener &)> &fn) const;
    void dispatchConversation(const std::function<void(ImSdkConversationListener &)> &fn) const;
    void dispatchGroup(const std::function<void(ImSdkGroupListener &)> &fn) const;
    void dispatchUserStatus(const std::function<void(ImSdkUserStatusListener &)> &fn) const;

private:
    ImSdkConnectionListener *m_connection = nullptr;
    QList<ImSdkAdvancedMessageListener *> m_messages;
    QList<ImSdkConversationListener *> m_conversations;
    QList<ImSdkGroupListener *> m_groups;
    QList<ImSdkUserStatusListener *> m_userStatuses;
};
