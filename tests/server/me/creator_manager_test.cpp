/*
 * Covers the delegations between creators and their managers, from invitation through decision to
 * revocation or exit, and then the creator settings with their interest changes. Each test builds
 * its own harness and a small lambda that fixes the path or the caller, leaving only the varying
 * parts at the call. Two headers carry the rules under test: If-Match names the version the caller
 * saw, and Idempotency-Key makes a repeated request answer the first result.
 */
#include "auth/account_test_support.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

// The world's invitation reaches the invited user and the creator who sent it; a user without delegations gets an
// empty list with the quota.
TEST(CreatorManagerTest, EachSideSeesItsDelegationsWithTheQuota)
{
    PlatformHarness harness;
    // Returns only the data of the answer, so a refused read shows up as a failing check on its
    // content.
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
    // Both the count and the order are fixed here: the entry of the invited user comes first, the
    // active delegation second.
    ASSERT_EQ(owned["items"].size(), 2u);
    EXPECT_EQ(owned["items"][0]["manager_nickname"], "林小雨");
    EXPECT_EQ(owned["items"][1]["status"], "active");

    EXPECT_TRUE(read("/api/v1/me/creator-manager-invitations", 10003)["items"].empty());
}

using Headers = QList<QPair<QByteArray, QByteArray>>;

// An account that is no active creator may not keep managers; a creator invites only a friend, within the quota,
// and a repeated key answers the first invitation instead of making a second.
TEST(CreatorManagerTest, InvitationsNeedACreatorAFriendAndARoomAndReplayTheirKey)
{
    PlatformHarness harness;
    const QString creator = harness.tokenFor(10004);
    // The sender is fixed to the creator, so calls differ only in whom they invite and under which
    // key.
    const auto invite = [&](qint64 managerId, const char *key) {
        return harness.call("POST", QStringLiteral("/api/v1/me/creator-manager-invitations"),
            Json { { "manager_user_id", managerId } }, creator, Headers { { "Idempotency-Key", key } });
    };
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/creator-managers"), nullptr, harness.tokenFor(10001)).code(),
        40303);
    EXPECT_EQ(invite(10005, "k-stranger").code(), 42231) << "not a friend";
    const Answer first = invite(10003, "k-1");
    ASSERT_EQ(first.code(), 0);
    EXPECT_EQ(first.data()["status"], "pending");
    EXPECT_EQ(invite(10003, "k-1").data()["id"], first.data()["id"]) << "the same key answers the same invitation";
    EXPECT_EQ(invite(10003, "k-2").code(), 40931) << "already invited";
    // The creator starts with two delegations, as the test above shows, and the one new invitation
    // makes three. Neither the repeated key nor the two refusals added an entry.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/creator-managers"), nullptr, creator).data()["items"].size(),
        3u);
}

// Decisions, revocations and exits name the version they saw: a stale one is 40904 and changes nothing; each
// side may act only on its own delegations.
TEST(CreatorManagerTest, VersionedChangesRefuseAStaleVersionAndForeignDelegations)
{
    PlatformHarness harness;
    // The version is passed as the finished header text, with its quotes. Calls that decide
    // nothing leave the body null.
    const auto act = [&](const char *method, const QString &path, qint64 userId, const char *version, const char *key,
                         const Json &body = nullptr) {
        return harness.call(method, path, body, harness.tokenFor(userId),
            Headers { { "If-Match", version }, { "Idempotency-Key", key } });
    };
    const QString decide = QStringLiteral("/api/v1/me/creator-manager-invitations/1/decisions");
    // Version 7 is not the one the invitation has. That the same decision succeeds below with
    // version 1 shows this refusal changed nothing.
    EXPECT_EQ(act("POST", decide, 10001, "\"7\"", "d-1", Json { { "decision", "accept" } }).code(), 40904);
    // The version is right but the invitation belongs to someone else, and the answer is the
    // not-found code 40401.
    EXPECT_EQ(act("POST", decide, 10002, "\"1\"", "d-2", Json { { "decision", "accept" } }).code(), 40401);
    const Answer accepted = act("POST", decide, 10001, "\"1\"", "d-3", Json { { "decision", "accept" } });
    ASSERT_EQ(accepted.code(), 0);
    EXPECT_EQ(accepted.data()["status"], "active");
    EXPECT_EQ(accepted.data()["version"], 2);

    // The path is the creator's side, so a caller who does not own delegation 3 is told it is not
    // found. The creator then revokes it with the same version 1, which the refusal left as it
    // was.
    EXPECT_EQ(act("DELETE", QStringLiteral("/api/v1/me/creator-managers/3"), 10006, "\"1\"", "r-1").code(), 40401);
    EXPECT_EQ(act("DELETE", QStringLiteral("/api/v1/me/creator-managers/3"), 10004, "\"1\"", "r-2").data()["status"],
        "revoked");
    // A manager leaves through managed-creators, the counterpart of the creator's path above, and
    // the delegation ends as exited instead of revoked.
    EXPECT_EQ(act("DELETE", QStringLiteral("/api/v1/me/managed-creators/2"), 10002, "\"1\"", "e-1").data()["status"],
        "exited");
    EXPECT_TRUE(harness.call("GET", QStringLiteral("/api/v1/me/creator-manager-invitations"), nullptr,
        harness.tokenFor(10002)).data()["items"].empty());
}

// The creator settings: read with the interests named, saved over the version, and an interest change filed once
// per key over the interest version.
TEST(CreatorSettingsTest, SavesOverTheVersionAndFilesOneInterestChangePerKey)
{
    PlatformHarness harness;
    const QString token = harness.tokenFor(10004);
    const Json settings = harness.call("GET", QStringLiteral("/api/v1/me/creator-settings"), nullptr, token).data();
    EXPECT_EQ(settings["main_interests"][0]["id"], "photography");
    EXPECT_EQ(settings["direct_message_policy"], "following");
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/creator-settings"), nullptr, harness.tokenFor(10001)).code(),
        40401);

    const Json body { { "watermark_enabled", true }, { "watermark_position", "bottom_right" },
        { "watermark_content", "user_nickname" }, { "direct_message_policy", "closed" }, { "auto_reply_enabled", false },
        { "auto_reply_content", nullptr } };
    // Sends no Idempotency-Key, so a second identical PUT counts as a new write and is judged by
    // its version.
    const auto put = [&](const char *version) {
        return harness.call("PUT", QStringLiteral("/api/v1/me/creator-settings"), body, token,
            Headers { { "If-Match", version } });
    };
    const Answer saved = put("\"1\"");
    ASSERT_EQ(saved.code(), 0);
    EXPECT_EQ(saved.data()["direct_message_policy"], "closed");
    EXPECT_TRUE(saved.data()["auto_reply_content"].is_null());
    // The first save raised the version, so the same request is now stale.
    EXPECT_EQ(put("\"1\"").code(), 40904);

    // The header still names version 1 although the settings were saved over version 1 above: the
    // interests are counted by a version of their own. The body also repeats the interests the
    // change starts from.
    const auto submit = [&](const char *key) {
        return harness.call("POST", QStringLiteral("/api/v1/me/creator-interest-change-requests"),
            Json { { "interest_ids", Json::array({ "outdoors" }) }, { "base_interest_ids", Json::array({ "photography", "travel" }) } },
            token, Headers { { "If-Match", "\"1\"" }, { "Idempotency-Key", key } });
    };
    const Answer filed = submit("i-1");
    ASSERT_EQ(filed.code(), 0);
    EXPECT_EQ(filed.data()["status"], "pending");
    EXPECT_EQ(submit("i-1").code(), 0) << "the same key is answered again";
    // The body and version equal those of the first request and only the key is new, so this is a
    // second change and is refused while the first is pending.
    EXPECT_EQ(submit("i-2").code(), 40951) << "one change under review at a time";
}

} // namespace

