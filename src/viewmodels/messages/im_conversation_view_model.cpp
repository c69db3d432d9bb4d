#include "viewmodels/messages/im_conversation_view_model.h"

#include "async/shared_task.h"
#include "models/chat/chat_group_detail.h"

// The first cut: the list is empty and the operations complete at once; the loads follow.
ImConversationsController::ImConversationsController(Ref ref, std::shared_ptr<ImChatClient> client)
    : StateHolder(AsyncValue<List>::loading())
    , m_ref(std::move(ref))
    , m_client(std::move(client))
{
}

ImConversationsController::~ImConversationsController() = default;

void ImConversationsController::build()
{
    setState(AsyncValue<List>::data({}));
}

QCoro::Task<void> ImConversationsController::refresh()
{
    co_return;
}

void ImConversationsController::refreshLocalState() { }

QCoro::Task<void> ImConversationsController::removeFromList(ImConversationKey)
{
    co_return;
}

QCoro::Task<void> ImConversationsController::synchronizeGuards(bool)
{
    co_return;
}

void ImConversationsController::markC2cTerminatedLocally(const ImConversationKey &) { }

QCoro::Task<void> ImConversationsController::settlePendingGuardSync()
{
    co_return;
}

QCoro::Task<void> ImConversationsController::reconcileLocalTermination(GuardSync)
{
    co_return;
}

QCoro::Task<std::optional<Json>> ImConversationsController::leaveGroup(ChatGroupDetail)
{
    co_return std::nullopt;
}

QCoro::Task<bool> ImConversationsController::dissolveGroup(ChatGroupDetail, QString, QString)
{
    co_return false;
}

QCoro::Task<void> ImConversationsController::synchronizeGroupMemberships()
{
    co_return;
}
