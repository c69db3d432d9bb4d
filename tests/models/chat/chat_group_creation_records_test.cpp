/*
 * Checks the records used while creating a chat group: picked invitees, size limits, the stored
 * draft and the server's authorization. The tests feed JSON or hand-built values to these types
 * and compare the results, which pins how loosely input is read and which defaults replace
 * unusable input. Invitees turn up again inside the draft, which writes them both to storage and
 * to its payload signature. Instants are passed in as fixed values, so the expiry checks do not
 * depend on the clock.
 */
#include "models/chat/chat_group_create_authorization.h"
#include "models/chat/chat_group_creation_draft.h"
#include "models/chat/chat_group_creation_policy.h"
#include "models/chat/chat_group_invitee.h"

#include "utils/json_read.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

const ChatGroupInvitee kFriend5 = ChatGroupInvitee::friendOf(5);

// The group is optional so that a managed pick without one can be built, a combination that
// normalising drops.
ChatGroupInvitee managedPick(qint64 userId, std::optional<qint64> group)
{
    return ChatGroupInvitee { userId, ChatGroupInvitationSourceType::managedGroup, group };
}

TEST(ChatGroupInviteeTest, NormalisesAndParsesInvitees)
{
    // Only the first entry survives: the second repeats user 5, id 0 is not usable, the managed
    // pick of user 7 names no group, and the friend pick of user 3 names one.
    const QList<ChatGroupInvitee> mixed { kFriend5, managedPick(5, 9), ChatGroupInvitee::friendOf(0),
        managedPick(7, std::nullopt), ChatGroupInvitee { 3, ChatGroupInvitationSourceType::friendOf, 2 } };
    EXPECT_EQ(normalizeChatGroupInvitees(mixed), QList<ChatGroupInvitee> { kFriend5 });
    // Passing true sorts by user id, so 9, 2 becomes 2, 9.
    EXPECT_EQ(normalizeChatGroupInvitees({ ChatGroupInvitee::friendOf(9), ChatGroupInvitee::friendOf(2) }, true),
        (QList<ChatGroupInvitee> { ChatGroupInvitee::friendOf(2), ChatGroupInvitee::friendOf(9) }));

    // Ids may be numbers or decimal text, and a group id of 0 on a friend counts as absent. The
    // source type is matched without trimming, and a friend with a group or a managed pick without
    // one is refused.
    const struct {
        Json value;
        std::optional<ChatGroupInvitee> parsed;
    } cases[] = {
        { Json { { "user_id", "12" }, { "source_type", "friend" }, { "source_chat_group_id", 0 } },
            ChatGroupInvitee::friendOf(12) },
        { Json { { "user_id", "12" }, { "source_type", "friend" }, { "source_chat_group_id", 4 } }, std::nullopt },
        { Json { { "user_id", 12 }, { "source_type", " friend" } }, std::nullopt },
        { Json { { "user_id", 12 }, { "source_type", "managed_group" }, { "source_chat_group_id", "4" } },
            managedPick(12, 4) },
        { Json { { "user_id", 12 }, { "source_type", "managed_group" } }, std::nullopt },
        { Json(3), std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(ChatGroupInvitee::tryParse(c.value), c.parsed);
    }
}

TEST(ChatGroupCreationPolicyTest, FallsBackOnLimitsThatDoNotFit)
{
    // Limits may be given as invitees or as members, and the creator makes the difference: 2 to 49
    // invitees become 3 to 50 members. A maximum without its minimum falls back to 3 to 100 as a
    // whole. So does a per-command limit of 10 in a group of 10, which has room for only 9
    // invitees.
    const struct {
        Json value;
        bool fallback;
        qint64 min;
        qint64 max;
        std::optional<qint64> invitees;
    } cases[] = {
        { Json { { "max_invitees", 49 } }, true, 3, 100, std::nullopt },
        { Json { { "min_invitees", 2 }, { "max_invitees", 49 } }, false, 3, 50, 49 },
        { Json { { "min_member_count", 3 }, { "max_member_count", 7000 } }, true, 3, 100, std::nullopt },
        { Json { { "min_member_count", 3 }, { "max_member_count", 10 }, { "max_invitees_per_command", 10 } }, true, 3,
            100, std::nullopt },
        { Json { { "min_members", "4" }, { "max_group_members", 20 } }, false, 4, 20, std::nullopt },
        { Json::object(), true, 3, 100, std::nullopt },
        { Json("x"), true, 3, 100, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.dump());
        const ChatGroupCreationPolicy policy = ChatGroupCreationPolicy::fromJson(c.value);
        EXPECT_EQ(policy.isFallback, c.fallback);
        EXPECT_EQ(policy.minMemberCount, c.min);
        EXPECT_EQ(policy.maxMemberCount, c.max);
        EXPECT_EQ(policy.maxInviteesPerCommand, c.invitees);
        EXPECT_EQ(policy.groupType, QStringLiteral("Public"));
    }
    const ChatGroupCreationPolicy fallback = ChatGroupCreationPolicy::fallback();
    // The fallback's 3 to 100 members include the creator, so 2 to 99 invitees pass; 1 and 100 lie
    // just outside.
    for (const qint64 count : { 1, 2, 99, 100 })
        EXPECT_EQ(fallback.acceptsInviteeCount(count), count >= 2 && count <= 99) << count;
    // The flag is also read from text, ignoring case and surrounding spaces.
    EXPECT_EQ(ChatGroupCreationPolicy::fromJson(Json { { "min_members", 3 }, { "max_members", 10 }, { "can_create", " FALSE " } }).canCreate,
        false);
}

TEST(ChatGroupCreationDraftTest, ReadsStoredDraftsLenientlyAndWritesItsKeysInOrder)
{
    // This draft lists plain user ids and has no invitee objects. The ids 4, "4", 0, 6 reduce to 4
    // and 6, each taken as a friend.
    const ChatGroupCreationDraft created = ChatGroupCreationDraft::fromJson(Json { { "owner_user_id", 42 },
        { "created_group_id", 77 }, { "selected_user_ids", Json::array({ 4, "4", 0, 6 }) },
        { "updated_at", "2026-01-01T08:00:00+08:00" } });
    // The flag is not stored here; the created group id 77 implies it.
    EXPECT_EQ(created.clientCreateSdkInvoked, true);
    EXPECT_EQ(created.joinPolicy, ChatGroupJoinPolicy::approval);
    EXPECT_EQ(created.selectedUserIds(), (QList<qint64> { 4, 6 }));
    // Comparing the dumped text pins the key order as well as the values. The time moves to UTC,
    // so 08:00 at +08:00 is written as 00:00Z.
    EXPECT_EQ(JsonRead::dumpCompact(created.toJson()),
        QStringLiteral(R"({"owner_user_id":42,"selected_user_ids":[4,6],"selected_invitees":[{"user_id":4,"source_type":"friend"},{"user_id":6,"source_type":"friend"}],"name":"","description":"","join_policy":"approval","updated_at":"2026-01-01T00:00:00.000Z","created_group_id":77,"client_create_sdk_invoked":true})"));

    // A group id of 0 means no group. An invitee list that is present but empty wins over the
    // plain ids, so user 3 is not picked, and a missing time reads as the epoch.
    const ChatGroupCreationDraft none
        = ChatGroupCreationDraft::fromJson(Json { { "created_group_id", 0 }, { "client_create_sdk_invoked", false },
            { "selected_invitees", Json::array() }, { "selected_user_ids", Json::array({ 3 }) } });
    EXPECT_FALSE(none.createdGroupId);
    EXPECT_FALSE(none.clientCreateSdkInvoked);
    EXPECT_TRUE(none.selectedInvitees.isEmpty());
    EXPECT_EQ(none.updatedAt, Instant::fromMicros(0));

    const Instant now = *Instant::parseIso(QStringLiteral("2026-01-02T00:00:00Z"));
    ChatGroupCreationDraft draft = ChatGroupCreationDraft::empty(42, now);
    draft = draft.copyWith({ .selectedInvitees = QList<ChatGroupInvitee> { ChatGroupInvitee::friendOf(9),
                                 ChatGroupInvitee::friendOf(2) },
                               .avatarAssetId = QStringLiteral(" a1 ") },
        now);
    // Picks made as 9, 2 are signed as 2, 9 and the avatar id is trimmed, so neither selection
    // order nor stray spaces alter the signature.
    EXPECT_EQ(draft.payloadSignature(),
        QStringLiteral(
            R"({"avatar_asset_id":"a1","initial_invitees":[{"user_id":2,"source_type":"friend"},{"user_id":9,"source_type":"friend"}]})"));
    draft = draft.copyWith({ .createdGroupId = 5 }, now);
    // Setting a group id leaves the flag in memory alone, but writing the draft reports true
    // because a group exists.
    EXPECT_FALSE(draft.clientCreateSdkInvoked);
    EXPECT_EQ(draft.toJson().at("client_create_sdk_invoked"), true);
    EXPECT_FALSE(draft.copyWith({ .clearCreatedGroup = true }, now).createdGroupId);

    using Age = std::pair<std::chrono::microseconds, bool>;
    // A draft aged exactly 24 hours is still valid and one microsecond more expires it. A draft
    // dated in the future is not expired.
    for (const auto &[after, expired] : { Age { 24h, false }, Age { 24h + 1us, true }, Age { -1h, false } })
        EXPECT_EQ(draft.isExpiredAt(now + after), expired) << after.count();
}

TEST(ChatGroupCreateAuthorizationTest, DecidesWhetherTheClientMayCreateTheChatGroup)
{
    const Instant now = *Instant::parseIso(QStringLiteral("2026-01-02T00:00:00Z"));
    // The expiry of 08:30 at +08:00 is 00:30Z: half an hour after now, and already past at now +
    // 1h.
    const Json authorized { { "id", 8 }, { "name", "新群" }, { "creation_status", "client_create_authorized" },
        { "provider_group_id", "@TGS#8" }, { "provider_group_type", "Public" }, { "provider_group_name", "新群" },
        { "creation_grant", "grant" }, { "creation_expires_at", "2026-01-02T08:30:00+08:00" } };
    const ChatGroupCreateAuthorization ok = ChatGroupCreateAuthorization::fromJson(authorized);
    ASSERT_TRUE(ok.group);
    EXPECT_EQ(ok.group->name, QStringLiteral("新群"));
    EXPECT_TRUE(ok.canCreateWithSdkAt(now));
    EXPECT_FALSE(ok.canCreateWithSdkAt(now + 1h));
    EXPECT_TRUE(ok.needsAuthorizationRecoveryAt(now + 1h));

    Json withoutGrant = authorized;
    // A blank grant counts as missing, so the authorized status alone is not enough and recovery
    // is due even before the expiry.
    withoutGrant["creation_grant"] = " ";
    withoutGrant["code_delivery"] = "not_recoverable";
    const ChatGroupCreateAuthorization noGrant = ChatGroupCreateAuthorization::fromJson(withoutGrant);
    EXPECT_FALSE(noGrant.isClientCreateAuthorized());
    EXPECT_TRUE(noGrant.needsAuthorizationRecoveryAt(now));
    // Without a usable group id there is nothing to recover.
    withoutGrant["id"] = 0;
    EXPECT_FALSE(ChatGroupCreateAuthorization::fromJson(withoutGrant).needsAuthorizationRecoveryAt(now));
}

} // namespace
