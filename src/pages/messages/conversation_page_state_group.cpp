#include "pages/messages/conversation_page_state.h"

#include "models/im/im_client_exception.h"
#include "pages/messages/conversation_page_texts.h"
#include "providers/provider_container.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

QCoro::Task<ConversationGroupContext> ConversationPageState::loadGroupContext(bool forceVerify)
{
    Q_UNUSED(forceVerify);
    if (!isGroup())
        co_return ConversationGroupContext {};
    if (!m_args.chatGroupId)
        throw ImClientException(ConversationPageTexts::kGroupEntryIncomplete, std::nullopt, ImFailureKind::Unknown);
    // Membership is verified against the group service before a group's history is shown; until that check is
    // part of this screen a group cannot be entered from here.
    throw ImClientException(ConversationPageTexts::kGroupUnavailable, std::nullopt, ImFailureKind::Unknown);
}

QCoro::Task<void> ConversationPageState::runC2cGuardSynchronization()
{
    const C2cGuardSynchronize synchronize = m_container.read(c2cGuardSynchronizeProvider);
    if (!synchronize)
        co_return;
    auto synchronizing = synchronize();
    co_await std::move(synchronizing);
}
