/*
 * Decides whether the viewer may enter a group conversation and returns the group's detail as its
 * context, and runs the synchronization of the C2C guard where one is provided. Login, page and
 * membership can all change while the detail is being fetched, so what was read before the fetch
 * is compared again after it. Refusals are thrown with a text meant for the user.
 */
#include "pages/messages/conversation_page_state.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "models/im/im_client_exception.h"
#include "pages/messages/conversation_page_texts.h"
#include "providers/provider_container.h"
#include "stores/auth/session_providers.h"
#include "stores/groups/group_access_providers.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

namespace {

ImClientException groupContextFailure(const QString &message)
{
    return ImClientException(message, std::nullopt, ImFailureKind::Unknown);
}

QString accessEndText(const GroupAccessEndRef &end)
{
    return end->dissolved ? ConversationPageTexts::kGroupDissolved : ConversationPageTexts::kGroupLeft;
}

} // namespace

QCoro::Task<ConversationGroupContext> ConversationPageState::loadGroupContext(bool forceVerify)
{
    Q_UNUSED(forceVerify); // a just-created group is the only one trusted without a fetch; none arrives here yet
    if (!isGroup())
        co_return ConversationGroupContext {};
    // A missing id and one of 0 or less are refused before any request is made.
    if (!m_args.chatGroupId || *m_args.chatGroupId < 1)
        throw groupContextFailure(ConversationPageTexts::kGroupEntryIncomplete);

    // The object may be destroyed during the fetch, so what is needed afterwards is copied into
    // locals here, and self tells whether members can still be used.
    const QPointer<ConversationPageState> self(this);
    const qint64 chatGroupId = *m_args.chatGroupId;
    const QString imGroupId = m_args.conversation.targetId.trimmed();
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    // Read before the request, so confirm() gets the end as it stood then and not one recorded
    // while the fetch was running.
    const GroupAccessEndRef previousEnd = groupAccessEnd();
    const std::shared_ptr<ChatGroupRepository> repository = m_container.read(chatGroupRepositoryProvider);
    auto fetching = repository->fetchDetail(chatGroupId, imGroupId);
    const ChatGroupDetail detail = co_await std::move(fetching);
    // self has to be tested first, since the other two conditions read members.
    if (!self || !m_attached || !(m_container.read(sessionIdentityProvider) == identity))
        throw groupContextFailure(ConversationPageTexts::kSessionChanged);

    const std::shared_ptr<GroupAccessStore> access = m_container.read(groupAccessProvider.notifier());
    // The route's two ids must name the same group, and the viewer must be an active member who may enter.
    const bool verified = detail.id == chatGroupId && detail.providerGroupId.value_or(QString()).trimmed() == imGroupId
        && access->confirm(detail, previousEnd) && detail.canEnterChat && detail.isActive() && detail.isJoined()
        && !imGroupId.isEmpty();
    // The && chain stops at the first false term, so confirm() runs only for a detail whose two
    // ids match. A missing provider id is read as empty and would equal an empty route id; the
    // last term rules that out.
    if (!verified) {
        // A recorded end gives the exact reason, dissolved or left; without one the general text
        // is used.
        if (const GroupAccessEndRef end = groupAccessEnd())
            throw groupContextFailure(accessEndText(end));
        throw groupContextFailure(ConversationPageTexts::kGroupUnavailable);
    }
    // Even a verified detail is withheld if the login generation has moved on or an access end is
    // on record by now.
    if (!(m_container.read(sessionIdentityProvider).generation == identity.generation))
        throw groupContextFailure(ConversationPageTexts::kSessionChanged);
    if (const GroupAccessEndRef end = groupAccessEnd())
        throw groupContextFailure(accessEndText(end));
    co_return ConversationGroupContext { detail };
}

QCoro::Task<void> ConversationPageState::runC2cGuardSynchronization()
{
    const C2cGuardSynchronize synchronize = m_container.read(c2cGuardSynchronizeProvider);
    if (!synchronize)
        co_return;
    auto synchronizing = synchronize();
    co_await std::move(synchronizing);
}
