#include "auth/account_test_support.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

// The world's invitation reaches the invited user and the creator who sent it; a user without delegations gets an
// empty list with the quota.
TEST(CreatorManagerTest, EachSideSeesItsDelegationsWithTheQuota)
{
    PlatformHarness harness;
    const auto read = [&](const char *path, qint64 userId) {
        return harness.call("GET", QString::fromLatin1(path), nullptr, harness.tokenFor(userId)).data();
    };
    const Json invited = read("/api/v1/me/creator-manager-invitations", 10001);
    ASSERT_EQ(invited["items"].size(), 1u);
    EXPECT_EQ(invited["items"][0]["status"], "pending");
    EXPECT_EQ(invited["items"][0]["creator_name"], "山野阿青");
    EXPECT_TRUE(invited["items"][0]["expires_at"].is_string());
    EXPECT_EQ(invited["max_managers"], 3);

    const Json owned = read("/api/v1/me/creator-managers", 10004);
    ASSERT_EQ(owned["items"].size(), 1u);
    EXPECT_EQ(owned["items"][0]["manager_nickname"], "林小雨");

    EXPECT_TRUE(read("/api/v1/me/creator-manager-invitations", 10003)["items"].empty());
}

} // namespace
