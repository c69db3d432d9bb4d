/*
 * Checks how server JSON becomes the chat group records: detail, summary, invitation, invite code,
 * member and conversation preference. Decoding is lenient, so missing or mistyped fields turn into
 * defaults, and the tests pin those defaults field by field. Questions such as whether the viewer
 * may join, leave or manage are then answered from the decoded status, membership and role. Detail
 * and summary share the rule for generated names but differ on member limits, which is why several
 * inputs are run through both.
 */
#include "models/chat/chat_group_conversation_preference.h"
#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_invitation_summary.h"
#include "models/chat/chat_group_invite_code.h"
#include "models/chat/chat_group_member.h"
#include "models/chat/chat_group_summary.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(ChatGroupDetailTest, WithoutMembershipTheViewerIsANonMemberWhoCanJoin)
{
    // The id arrives as text and there is no membership object, so role, membership status, sync
    // status and name are defaults. The status "none" is what makes joining possible and leaves
    // nothing to cancel.
    const ChatGroupDetail detail = ChatGroupDetail::fromJson(Json { { "id", "7" }, { "status", "active" } });
    EXPECT_EQ(detail.id, 7);
    EXPECT_EQ(detail.role, QStringLiteral("member"));
    EXPECT_EQ(detail.membershipStatus, QStringLiteral("none"));
    EXPECT_EQ(detail.providerSyncStatus, QStringLiteral("pending"));
    EXPECT_FALSE(detail.muteUntil);
    EXPECT_EQ(detail.name, QStringLiteral("社群"));
    EXPECT_TRUE(detail.canJoin());
    EXPECT_FALSE(detail.canCancelOrLeave());
    EXPECT_FALSE(detail.providerGroupId);
    EXPECT_TRUE(detail.readReceiptsEnabled);

    // Nothing a server can send makes decoding fail.
    for (const Json &odd :
        { Json::object(), Json { { "membership", 5 }, { "dissolution", "x" }, { "id", Json::array() } } }) {
        // The second input has the wrong type in all three of its fields, yet id and limit end up
        // the same as for an empty object.
        const ChatGroupDetail decoded = ChatGroupDetail::fromJson(odd);
        EXPECT_EQ(decoded.id, 0);
        EXPECT_EQ(decoded.memberLimit, 20);
    }
}

TEST(ChatGroupDetailTest, LenientIntegersAndBooleansFollowTheirRules)
{
    struct Case {
        Json value;
        qint64 count;
        qint64 detailLimit;
        qint64 summaryLimit;
    };
    // The columns are the member count, the detail's limit and the summary's limit. Text may be
    // padded or hexadecimal, so " 0x1F " gives 31, while fractions, booleans, text out of range
    // and even 12.0 are refused. The detail replaces a limit that is not positive with 20; the
    // summary keeps 0 and -5 as they are.
    const std::vector<Case> integers { { "12", 12, 12, 12 }, { 12.0, 0, 20, 0 }, { 3.5, 0, 20, 0 }, { true, 0, 20, 0 },
        { " 0x1F ", 31, 31, 31 }, { "abc", 0, 20, 0 }, { -5, -5, 20, -5 }, { 0, 0, 20, 0 },
        { "99999999999999999999", 0, 20, 0 } };
    for (const Case &c : integers) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(ChatGroupDetail::fromJson(Json { { "member_count", c.value } }).memberCount, c.count);
        EXPECT_EQ(ChatGroupDetail::fromJson(Json { { "member_limit", c.value } }).memberLimit, c.detailLimit);
        EXPECT_EQ(ChatGroupSummary::fromJson(Json { { "member_limit", c.value } }).memberLimit, c.summaryLimit);
    }
    EXPECT_EQ(ChatGroupDetail::fromJson(Json::object()).memberLimit, 20);

    // Null leaves receipts on. Otherwise only true and the number 1 enable them, so even the text
    // "true" switches them off.
    const std::vector<std::pair<Json, bool>> receipts { { nullptr, true }, { false, false }, { 0, false },
        { "true", false }, { "1", false }, { 1, true }, { true, true } };
    for (const auto &[value, expected] : receipts) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(ChatGroupDetail::fromJson(Json { { "read_receipts_enabled", value } }).readReceiptsEnabled, expected);
        // Entering the chat is stricter: JSON values of different types do not compare equal, so
        // only a real true passes and the number 1 does not.
        EXPECT_EQ(ChatGroupDetail::fromJson(Json { { "can_enter_chat", value } }).canEnterChat, value == true);
    }
}

TEST(ChatGroupDetailTest, AGeneratedNameAlwaysShowsTheCurrentCount)
{
    struct Case {
        Json name;
        qint64 count;
        QString expected;
    };
    // The count is replaced only if the whole name has the generated form with ASCII brackets and
    // digits, and only by a count above zero: 3 becomes 5, but a count of 0 leaves 3. The row
    // ending in a newline matters because a regular expression's $ can also match just before a
    // final newline. An empty name stays empty, and a number is shown as text.
    const std::vector<Case> cases { { "群聊(3人)", 5, QStringLiteral("群聊(5人)") },
        { "群聊(3人)", 0, QStringLiteral("群聊(3人)") }, { "群聊(3人) x", 5, QStringLiteral("群聊(3人) x") },
        { "群聊(3人)\n", 5, QStringLiteral("群聊(3人)\n") }, { "群聊（3人）", 5, QStringLiteral("群聊（3人）") },
        { "群聊(人)", 5, QStringLiteral("群聊(人)") }, { "", 5, QString() }, { nullptr, 5, QStringLiteral("社群") },
        { 42, 5, QStringLiteral("42") } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.dump());
        Json object { { "member_count", c.count } };
        // A null row leaves the key out, so it tests a missing name rather than an explicit null.
        if (!c.name.is_null())
            object["name"] = c.name;
        EXPECT_EQ(ChatGroupDetail::fromJson(object).name, c.expected);
        EXPECT_EQ(ChatGroupSummary::fromJson(object).name, c.expected);
    }
}

TEST(ChatGroupDetailTest, RightsFollowStatusMembershipAndRole)
{
    // Builds a detail from the three values that decide the viewer's rights.
    auto detail = [](const char *status, const char *membership, const char *role) {
        return ChatGroupDetail::fromJson(
            Json { { "status", status }, { "membership", { { "status", membership }, { "role", role } } } });
    };
    // An active owner cannot leave, but an owner whose membership is still pending can cancel it.
    // Managing members ends once the group is dissolved, even for its owner, and a pending member
    // cannot join a second time.
    EXPECT_FALSE(detail("active", "active", "owner").canCancelOrLeave());
    EXPECT_TRUE(detail("active", "pending", "owner").canCancelOrLeave());
    EXPECT_TRUE(detail("active", "active", "admin").canCancelOrLeave());
    EXPECT_TRUE(detail("active", "active", "admin").canManageMembers());
    EXPECT_FALSE(detail("active", "active", "member").canManageMembers());
    EXPECT_FALSE(detail("dissolved", "active", "owner").canManageMembers());
    EXPECT_FALSE(detail("active", "pending", "member").canJoin());
    EXPECT_FALSE(detail("dissolved", "none", "member").canJoin());

    const ChatGroupDetail muted
        = ChatGroupDetail::fromJson(Json { { "membership", { { "mute_until", "2026-03-01T10:00:00Z" } } } });
    // Stops here if the time was not decoded, since the next lines dereference it.
    ASSERT_TRUE(muted.muteUntil);
    // The end of a mute is exclusive: at that instant the viewer may speak again, one microsecond
    // earlier not yet.
    EXPECT_FALSE(muted.isViewerMutedAt(*muted.muteUntil));
    EXPECT_TRUE(muted.isViewerMutedAt(*muted.muteUntil - std::chrono::microseconds(1)));
    EXPECT_FALSE(ChatGroupDetail().isViewerMutedAt(Instant()));
}

TEST(ChatGroupSummaryTest, StatusFallbacksAndAvatarMembers)
{
    // With no separate group status, the single status serves both as the group's state and as the
    // viewer's membership.
    const ChatGroupSummary only = ChatGroupSummary::fromJson(Json { { "status", "active" } });
    EXPECT_EQ(only.status, QStringLiteral("active"));
    EXPECT_TRUE(only.isJoined());

    // Once group_status is present, status describes the viewer instead. A pending application
    // blocks another request.
    const ChatGroupSummary pending
        = ChatGroupSummary::fromJson(Json { { "group_status", "active" }, { "status", "pending" } });
    EXPECT_EQ(pending.status, QStringLiteral("active"));
    EXPECT_TRUE(pending.isJoinApplicationPending());
    EXPECT_FALSE(pending.canRequestJoin());

    const ChatGroupSummary stranger = ChatGroupSummary::fromJson(Json { { "group_status", "active" },
        { "my_status", "none" }, { "join_policy", "approval" }, { "member_count", 20 }, { "member_limit", 20 } });
    EXPECT_FALSE(stranger.canRequestJoin()); // full
    // No limit is given, so 500 members do not make the group full.
    const ChatGroupSummary unlimited = ChatGroupSummary::fromJson(
        Json { { "group_status", "active" }, { "my_status", "none" }, { "member_count", 500 } });
    EXPECT_TRUE(unlimited.canRequestJoin());
    // The invite policy rules out requests even though the group is active and the viewer is a
    // stranger.
    const ChatGroupSummary closed = ChatGroupSummary::fromJson(
        Json { { "group_status", "active" }, { "my_status", "none" }, { "join_policy", "invite" } });
    EXPECT_FALSE(closed.canRequestJoin());

    Json many = Json::array();
    // Twelve entries are more than the nine that are kept for the avatar.
    for (int i = 0; i < 12; ++i)
        many.push_back(Json { { "user_id", i } });
    EXPECT_EQ(ChatGroupSummary::fromJson(Json { { "avatar_members", many } }).avatarMembers.size(), 9);
    // The bare number is skipped without losing the entry after it, whose missing nickname gets a
    // default.
    const ChatGroupSummary mixed
        = ChatGroupSummary::fromJson(Json { { "avatar_members", Json::array({ 1, Json { { "user_id", 2 } } }) } });
    ASSERT_EQ(mixed.avatarMembers.size(), 1);
    EXPECT_EQ(mixed.avatarMembers.first().userId, 2);
    EXPECT_EQ(mixed.avatarMembers.first().nickname, QStringLiteral("群成员"));
    EXPECT_TRUE(ChatGroupSummary::fromJson(Json { { "avatar_members", "x" } }).avatarMembers.isEmpty());
    // As with read receipts, the number 1 counts as true and the text "1" does not.
    EXPECT_TRUE(ChatGroupSummary::fromJson(Json { { "mute_notifications", 1 } }).muteNotifications);
    EXPECT_FALSE(ChatGroupSummary::fromJson(Json { { "mute_notifications", "1" } }).muteNotifications);
}

TEST(ChatGroupRecordsTest, InvitationsInviteCodesMembersAndPreferences)
{
    // A group_name that is present but empty wins over the nested name "g". This record has no
    // application_id and counts as legacy.
    const ChatGroupInvitationSummary emptyName
        = ChatGroupInvitationSummary::fromJson(Json { { "group_name", "" }, { "group", { { "name", "g" } } } });
    EXPECT_EQ(emptyName.groupName, QString());
    EXPECT_TRUE(emptyName.isLegacy);
    // Here the id comes from application_id, and the group's id and name and the inviter's
    // nickname come from nested objects. The record is not legacy, so the legacy way of cancelling
    // does not apply.
    const ChatGroupInvitationSummary nested = ChatGroupInvitationSummary::fromJson(Json { { "application_id", 9 },
        { "group", { { "id", "4" }, { "name", "g" } } }, { "inviter", { { "nickname", "n" } } }, { "user_id", 3 } });
    EXPECT_EQ(nested.id, 9);
    EXPECT_EQ(nested.chatGroupId, 4);
    EXPECT_EQ(nested.groupName, QStringLiteral("g"));
    EXPECT_EQ(nested.counterpartNickname, QStringLiteral("n"));
    EXPECT_EQ(nested.inviteeUserId, 3);
    EXPECT_FALSE(nested.isLegacy);
    EXPECT_FALSE(nested.canCancelLegacy());
    EXPECT_EQ(ChatGroupInvitationSummary::fromJson(Json::object()).counterpartNickname, QStringLiteral("CoBo 用户"));

    // No delivery state is sent, so it follows from the code itself: "initial" when there is one,
    // "not_recoverable" when it is empty.
    const ChatGroupInviteCode delivered = ChatGroupInviteCode::fromJson(Json { { "invite_code", "AB12" } });
    EXPECT_EQ(delivered.codeDelivery, QStringLiteral("initial"));
    EXPECT_TRUE(delivered.canDisplay());
    const ChatGroupInviteCode hidden = ChatGroupInviteCode::fromJson(Json { { "invite_code", "" } });
    EXPECT_EQ(hidden.codeDelivery, QStringLiteral("not_recoverable"));
    EXPECT_FALSE(hidden.canDisplay());

    const ChatGroupMember held = ChatGroupMember::fromJson(Json { { "user_id", 5 }, { "nickname", "小明" },
        { "avatar_url", "a" }, { "im_user_id", "im5" }, { "role", "member" }, { "version", 1 } });
    // The update carries only state, with no identity. Merging takes role, version and mute from
    // it and must keep the held user id, nickname and IM id, which would otherwise be blanked.
    const ChatGroupMember merged = held.mergeState(ChatGroupMember::fromJson(
        Json { { "role", "admin" }, { "version", 2 }, { "mute_until", "2026-01-01T00:00:00Z" } }));
    EXPECT_EQ(merged.nickname, QStringLiteral("小明"));
    EXPECT_EQ(merged.imUserId, QStringLiteral("im5"));
    EXPECT_EQ(merged.userId, 5);
    EXPECT_EQ(merged.role, QStringLiteral("admin"));
    EXPECT_EQ(merged.version, 2);
    EXPECT_TRUE(merged.muteUntil);

    // The pin time decides, not the flag: pinned is false here, yet the time makes it true. An
    // empty remark reads as no remark.
    const ChatGroupConversationPreference preference = ChatGroupConversationPreference::fromJson(
        Json { { "pinned", false }, { "pinned_at", "2026-01-01T00:00:00Z" }, { "conversation_remark", "" } });
    EXPECT_TRUE(preference.pinned);
    EXPECT_FALSE(preference.conversationRemark);
    EXPECT_FALSE(ChatGroupConversationPreference::fromJson(Json { { "pinned_at", nullptr } }).pinned);
}

} // namespace
