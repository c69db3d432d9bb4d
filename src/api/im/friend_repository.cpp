/*
 * Supplies the default bodies of the friend operations that a repository may leave out: each
 * ignores its arguments and fails with the same ApiException of the unknown kind. The failure is
 * stored in the returned task and surfaces when the caller awaits it. The model headers are needed
 * here because a coroutine's result type must be complete, while the interface header only
 * declares those types.
 */
#include "api/im/friend_repository.h"

#include "api/client/api_exception.h"
#include "api/im/friend_candidate.h"
#include "api/im/friend_conversation_preference.h"
#include "api/im/friend_contact_phone.h"
#include "api/im/friend_request_summary.h"
#include "models/common/cursor_page.h"

namespace {

ApiException friendOperationMissing()
{
    return ApiException(ApiExceptionType::unknown, QStringLiteral("操作失败，请稍后重试"));
}

} // namespace

QCoro::Task<CursorPage<FriendRequestSummary>> FriendRepository::fetchFriendRequests(
    QString, std::optional<QString>, CancelTokenPtr)
{
    throw friendOperationMissing();
    // Not reached, yet required: co_return is what makes this body a coroutine. Without it the
    // exception would leave the call itself instead of waiting in the task. The same holds for the
    // bodies below.
    co_return {};
}

QCoro::Task<void> FriendRepository::createFriendRequest(qint64, QString, QString, CancelTokenPtr)
{
    throw friendOperationMissing();
    co_return;
}

QCoro::Task<FriendRequestSummary> FriendRepository::decideFriendRequest(qint64, QString, QString, CancelTokenPtr)
{
    throw friendOperationMissing();
    co_return {};
}

QCoro::Task<FriendRequestSummary> FriendRepository::cancelFriendRequest(qint64, QString, CancelTokenPtr)
{
    throw friendOperationMissing();
    co_return {};
}

QCoro::Task<void> FriendRepository::removeFriend(qint64, QString)
{
    throw friendOperationMissing();
    co_return;
}

QCoro::Task<CursorPage<FriendCandidate>> FriendRepository::searchFriendCandidates(QString, CancelTokenPtr)
{
    throw friendOperationMissing();
    co_return {};
}

QCoro::Task<FriendConversationPreference> FriendRepository::fetchConversationPreference(qint64)
{
    throw friendOperationMissing();
    co_return {};
}

QCoro::Task<CursorPage<FriendCandidate>> FriendRepository::fetchFriendRecommendations(std::optional<QString>, CancelTokenPtr)
{
    throw friendOperationMissing();
    co_return {};
}

QCoro::Task<FriendConversationPreference> FriendRepository::updateConversationPreference(
    qint64, qint64, std::optional<bool>, std::optional<bool>, std::optional<QString>)
{
    throw friendOperationMissing();
    co_return {};
}

QCoro::Task<QList<FriendCandidate>> FriendRepository::matchFriendContacts(
    QList<FriendContactPhone>, bool, CancelTokenPtr)
{
    throw friendOperationMissing();
    // The empty list never reaches a caller, so an unsupported lookup cannot be mistaken for "no
    // contact matched".
    co_return {};
}
