#include "api/im/friend_repository.h"

#include "api/client/api_exception.h"
#include "api/im/friend_candidate.h"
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
    co_return {};
}

QCoro::Task<void> FriendRepository::createFriendRequest(qint64, QString, QString, CancelTokenPtr)
{
    throw friendOperationMissing();
    co_return;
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

QCoro::Task<CursorPage<FriendCandidate>> FriendRepository::fetchFriendRecommendations(std::optional<QString>, CancelTokenPtr)
{
    throw friendOperationMissing();
    co_return {};
}

QCoro::Task<FriendRequestSummary> FriendRepository::decideFriendRequest(qint64, QString, QString, CancelTokenPtr)
{
    throw friendOperationMissing();
    co_return {};
}
