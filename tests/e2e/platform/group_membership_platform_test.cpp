// The membership announcements of the running application against the local platform: when 陈一舟, owner of the
// sample world's group 302 周末约饭, makes another member an admin from elsewhere, the client of 林小雨 (a member)
// hears the change over the chat service, finds no management change pending, and announces the group: its change
// generation grows, the account's cached group lists go, and its summary is fetched again by its chat group id for
// the chats list.
#include "services/chat/chat_group_membership_refresh_providers.h"
#include "stores/groups/group_summary_cache.h"
#include "stores/groups/group_summary_cache_providers.h"
#include "utils/json_read.h"

#include "e2e/platform/chat_platform_journey.h"

namespace e2e {
namespace {

constexpr qint64 kDinnerGroupId = 302;
constexpr qint64 kXiaoyuUserId = 10001;
constexpr qint64 kNewAdminUserId = 10005;

class GroupMembershipPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // The member record of a user in group 302 as its owner reads it.
    Json dinnerMember(const QString &ownerToken, qint64 userId)
    {
        const Json page = platformRequest("GET",
            QStringLiteral("/api/v1/chat-groups/%1/members?status=active&limit=50").arg(kDinnerGroupId), nullptr,
            ownerToken);
        for (const Json &member : JsonRead::lenientObjectList(JsonRead::lenientObject(page, "data"), "items")) {
            if (JsonRead::lenientParsedInt(member, "user_id") == userId)
                return member;
        }
        return Json();
    }
};

TEST_F(GroupMembershipPlatformJourneyTest, AnAdminMadeElsewhereAnnouncesTheGroupAndRefetchesItsSummary)
{
    signInAs(kFirstPhone);
    ChatsTab *chats = openMessagesTab();
    ASSERT_TRUE(reached([&] { return rowOf(chats, QStringLiteral("group:") + kDinnerGroupImId) >= 0; }));
    // A list the bookmarks' group page would have cached before the change.
    const std::shared_ptr<GroupSummaryCache> cache = container().read(groupSummaryCacheProvider);
    ChatGroupSummary cached;
    cached.id = kDinnerGroupId;
    cached.name = QStringLiteral("周末约饭");
    testsupport::runTask(cache->write(QString::number(kXiaoyuUserId), QStringLiteral("joined"), { cached }));
    ASSERT_TRUE(testsupport::runTask(cache->read(QString::number(kXiaoyuUserId), QStringLiteral("joined"))));

    const QString owner = signedInToken(kSecondPhone);
    const Json member = dinnerMember(owner, kNewAdminUserId);
    ASSERT_TRUE(member.is_object());
    ASSERT_EQ(JsonRead::lenientString(member, "role"), QStringLiteral("member"));
    const Json changed = platformRequest("POST",
        QStringLiteral("/api/v1/chat-groups/%1/management-changes").arg(kDinnerGroupId),
        Json { { "target_user_id", kNewAdminUserId }, { "member_version", member.at("version") }, { "action", "admin" } },
        owner);
    ASSERT_EQ(JsonRead::lenientString(JsonRead::lenientObject(changed, "data"), "status"), QStringLiteral("completed"))
        << changed.dump();
    EXPECT_EQ(JsonRead::lenientString(dinnerMember(owner, kNewAdminUserId), "role"), QStringLiteral("admin"));

    ASSERT_TRUE(reached([&] {
        return ChatGroupMembershipRefreshCoordinator::generation(
                   container().read(chatGroupMembershipRefreshProvider), kDinnerGroupId)
            >= 1;
    }));
    ASSERT_TRUE(reached([&] {
        return container().read(chatGroupMembershipProfileRefreshesProvider).contains(kDinnerGroupImId);
    }));
    EXPECT_EQ(container().read(chatGroupMembershipProfileRefreshesProvider).value(kDinnerGroupImId).id, kDinnerGroupId);
    // A change of the group's managers leaves no cached group list of the account behind.
    EXPECT_FALSE(testsupport::runTask(cache->read(QString::number(kXiaoyuUserId), QStringLiteral("joined"))));
    EXPECT_TRUE(reached([&] { return rowOf(chats, QStringLiteral("group:") + kDinnerGroupImId) >= 0; }));
    screenshot(QStringLiteral("group-membership-chats"));
}

} // namespace
} // namespace e2e
