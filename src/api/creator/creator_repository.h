#pragma once

#include "models/common/cursor_page.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct CreatorDetail;
struct CreatorFollowMutationResult;
struct CreatorSummary;
struct EntryCommunity;
struct FeedPost;

// The query of the creator list; each field is sent only when set (non-empty, given, or true).
struct CreatorListQuery final {
    QString category;
    // "comprehensive", "followers", "posts", "recent_activity" or "new_creator".
    QString sort;
    bool featured = false;
    std::optional<qint64> minimumFollowers;
    std::optional<qint64> maximumFollowers;
    QString cursor;
};

// Creators, their posts and the signed-in user's followed creators; following and entering a creator's
// community. The reads belong to the session the repository was built for: once that session ended or changed,
// they fail with the cancelled ApiException "登录会话已结束" instead of delivering another account's data. The
// two writes are neither guarded nor cancellable. Every failure is an ApiException.
class CreatorRepository {
public:
    virtual ~CreatorRepository() = default;

    [[nodiscard]] virtual QCoro::Task<CursorPage<CreatorSummary>> fetchCreators(CreatorListQuery query) = 0;
    [[nodiscard]] virtual QCoro::Task<CreatorDetail> fetchCreator(qint64 creatorId) = 0;
    [[nodiscard]] virtual QCoro::Task<CursorPage<FeedPost>> fetchCreatorPosts(qint64 creatorId, QString cursor) = 0;
    [[nodiscard]] virtual QCoro::Task<CursorPage<CreatorSummary>> fetchFollowedCreators(
        std::optional<QString> cursor) = 0;
    [[nodiscard]] virtual QCoro::Task<CreatorFollowMutationResult> setFollowing(
        CreatorSummary creator, bool following) = 0;
    // A new idempotency key for every call: a caller that tries again makes a new intent.
    [[nodiscard]] virtual QCoro::Task<EntryCommunity> enterEntryCommunity(qint64 creatorId) = 0;

protected:
    CreatorRepository() = default;
};
