#include "viewmodels/messages/conversation_page_state.h"

#include "providers/provider_container.h"
#include "services/share/in_app_share_providers.h"

void ConversationPageState::subscribeToInAppShares()
{
    // The stream of this session identity; a later session has its own, and this page is stale by then.
    const std::shared_ptr<Broadcast<ImMessage>> sent = m_container.read(inAppShareSentMessagesProvider);
    m_inAppShareSubscription = sent->subscribe(this, [this](const ImMessage &message) { showSharedMessage(message); });
}

void ConversationPageState::showSharedMessage(const ImMessage &message)
{
    // As if the chat service had delivered it: the same checks, the count of unseen messages and the scroll to
    // the end as any arriving message.
    onEvent(ImMessageReceived { message });
}
