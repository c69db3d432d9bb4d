/*
 * Ties each mention search to the session it was started in. The returned function reads the
 * repository and the session identity when it is called, and the coroutine compares that identity
 * with the current one after the page has arrived.
 */
#include "viewmodels/messages/conversation_mention_candidates.h"

#include "api/chat/chat_group_mention_repository.h"
#include "api/chat/group_companion_repository_providers.h"
#include "async/cancelled_error.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "utils/text.h"

#include <QPointer>

namespace {

QCoro::Task<CursorPage<ChatGroupMember>> fetchSessionMentionCandidates(ProviderContainer *container,
    std::shared_ptr<ChatGroupMentionRepository> repository, SessionIdentity identity, qint64 groupId, QString keyword)
{
    ChatGroupMentionQuery query;
    if (!Text::isBlank(keyword))
        query.keyword = Text::trim(keyword);
    QCoro::Task<CursorPage<ChatGroupMember>> fetch = repository->fetchCandidates(groupId, query);
    CursorPage<ChatGroupMember> page = co_await std::move(fetch);
    if (!(container->read(sessionIdentityProvider) == identity))
        throw CancelledError(QStringLiteral("mention candidates of an older session"));
    co_return page;
}

} // namespace

ConversationMentionSearch::CandidateFetcher conversationMentionCandidateFetcher(ProviderContainer &container)
{
    ProviderContainer *source = &container;
    // The container is held as a plain pointer and read again after the wait, so it has to outlive
    // this function and every fetch started through it.
    return [source](qint64 groupId, QString keyword) {
        return fetchSessionMentionCandidates(source, source->read(chatGroupMentionRepositoryProvider),
            source->read(sessionIdentityProvider), groupId, std::move(keyword));
    };
}
