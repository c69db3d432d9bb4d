/*
 * Ties a group settings page to the session it opened under by comparing a snapshot taken at
 * construction with the live one.
 */
#include "viewmodels/messages/chat_group_settings_context.h"

#include "platform/session/session_providers.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/provider_container.h"

ChatGroupSettingsContext::ChatGroupSettingsContext(ProviderContainer &container, qint64 chatGroupId)
    : m_container(container)
    , m_chatGroupId(chatGroupId)
    , m_identity(container.read(sessionIdentityProvider))
{
}

ChatGroupSettingsContext::~ChatGroupSettingsContext() = default;

SessionIdentity ChatGroupSettingsContext::sessionIdentity() const
{
    return m_container.read(sessionIdentityProvider);
}

bool ChatGroupSettingsContext::isCurrent() const
{
    // The barrier is read as well, because the identity can still match while a sign-out is
    // running.
    return sessionIdentity() == m_identity && !m_container.read(sessionTerminationBarrierProvider);
}
