#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

template<typename T> struct CursorPage;
struct FeedPost;
struct PublicUserProfile;

// Other users' public profiles and posts. Failures are the network client's ApiException, passed on unchanged.
class PublicUserProfileRepository {
public:
    virtual ~PublicUserProfileRepository() = default;

    // GET /users/{userId}/profile.
    [[nodiscard]] virtual QCoro::Task<PublicUserProfile> fetchProfile(qint64 userId) = 0;
    // GET /users/{userId}/posts with "limit" 20 and the cursor when not empty.
    [[nodiscard]] virtual QCoro::Task<CursorPage<FeedPost>> fetchPosts(qint64 userId, QString cursor) = 0;
};
