// The membership announcements of the running application against the local platform: when 陈一舟, owner of the
// sample world's group 302 周末约饭, makes another member an admin from elsewhere, the client of 林小雨 (a member)
// hears the change over the chat service, finds no management change pending, and announces the group: its change
// generation grows, the account's cached group lists go, and its summary is fetched again by its chat group id for
// the chats list. And the groups tab of 林小雨 shows the copy of her joined groups that her account cached on an
// earlier visit before the fresh page replaces it, and caches that fresh page.
#include "components/mine/paged_collection_view.h"
#include "pages/messages/chat_group_collection_body.h"
#include "pages/messages/groups_page.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "stores/groups/group_summary_cache.h"
#include "stores/groups/group_summary_cache_providers.h"
#include "stores/paging/paged_collection.h"
#include "utils/json_read.h"

#include "e2e/platform/chat_platform_journey.h"

#include <algorithm>

namespace e2e {
namespace {

constexpr qint64 kMembershipDinnerGroupId = 302;
constexpr qint64 kXiaoyuUserId = 10001;
constexpr qint64 kNewAdminUserId = 10005;
constexpr qint64 kCachedOnlyGroupId = 399; // a group the server does not list for her

QList<qint64> membershipJourneyShownGroups(ChatGroupCollectionBody *body)
{
    QList<qint64> ids;
    PagedCollectionModel *model = body->collectionView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->itemAt(row)->value.value<ChatGroupSummary>().id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

class GroupMembershipPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // The member record of a user in group 302 as its owner reads it.
    Json dinnerMember(const QString &ownerToken, qint64 userId)
    {
        const Json page = platformRequest("GET",
            QStringLiteral("/api/v1/chat-groups/%1/members?status=active&limit=50").arg(kMembershipDinnerGroupId), nullptr,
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
    cached.id = kMembershipDinnerGroupId;
    cached.name = QStringLiteral("周末约饭");
    testsupport::runTask(cache->write(QString::number(kXiaoyuUserId), QStringLiteral("joined"), { cached }));
    ASSERT_TRUE(testsupport::runTask(cache->read(QString::number(kXiaoyuUserId), QStringLiteral("joined"))));

    const QString owner = signedInToken(kSecondPhone);
    const Json member = dinnerMember(owner, kNewAdminUserId);
    ASSERT_TRUE(member.is_object());
    ASSERT_EQ(JsonRead::lenientString(member, "role"), QStringLiteral("member"));
    const Json changed = platformRequest("POST",
        QStringLiteral("/api/v1/chat-groups/%1/management-changes").arg(kMembershipDinnerGroupId),
        Json { { "target_user_id", kNewAdminUserId }, { "member_version", member.at("version") }, { "action", "admin" } },
        owner);
    ASSERT_EQ(JsonRead::lenientString(JsonRead::lenientObject(changed, "data"), "status"), QStringLiteral("completed"))
        << changed.dump();
    EXPECT_EQ(JsonRead::lenientString(dinnerMember(owner, kNewAdminUserId), "role"), QStringLiteral("admin"));

    ASSERT_TRUE(reached([&] {
        return ChatGroupMembershipRefreshCoordinator::generation(
                   container().read(chatGroupMembershipRefreshProvider), kMembershipDinnerGroupId)
            >= 1;
    }));
    ASSERT_TRUE(reached([&] {
        return container().read(chatGroupMembershipProfileRefreshesProvider).contains(kDinnerGroupImId);
    }));
    EXPECT_EQ(container().read(chatGroupMembershipProfileRefreshesProvider).value(kDinnerGroupImId).id, kMembershipDinnerGroupId);
    // A change of the group's managers leaves no cached group list of the account behind.
    EXPECT_FALSE(testsupport::runTask(cache->read(QString::number(kXiaoyuUserId), QStringLiteral("joined"))));
    EXPECT_TRUE(reached([&] { return rowOf(chats, QStringLiteral("group:") + kDinnerGroupImId) >= 0; }));
    screenshot(QStringLiteral("group-membership-chats"));
}

TEST_F(GroupMembershipPlatformJourneyTest, TheJoinedGroupsShowTheAccountsCachedCopyFirstAndCacheTheFreshOne)
{
    // A slow server: the cached copy shows well before the first page answers.
    ASSERT_TRUE(platform.restart(600)) << platform.error().toStdString();
    signInAs(kFirstPhone);
    const QString account = QString::number(kXiaoyuUserId);
    const std::shared_ptr<GroupSummaryCache> cache = container().read(groupSummaryCacheProvider);
    ChatGroupSummary earlier;
    earlier.id = kCachedOnlyGroupId;
    earlier.name = QStringLiteral("缓存里的群");
    earlier.memberCount = 3;
    testsupport::runTask(cache->write(account, QStringLiteral("joined"), { earlier }));

    openPrimaryTab(QStringLiteral("社群"));
    GroupsPage *page = nullptr;
    ASSERT_TRUE(reached([&] {
        page = shown<GroupsPage>(window.get());
        return page && page->isVisible() && page->body(GroupsTabKind::joined);
    }));
    ChatGroupCollectionBody *joined = page->body(GroupsTabKind::joined);
    // The cached copy shows while the first page loads, then the fresh page replaces it.
    ASSERT_TRUE(reached([&] {
        return membershipJourneyShownGroups(joined) == QList<qint64> { kCachedOnlyGroupId }
            && joined->collectionView()->collection().state().refreshing;
    }));
    ASSERT_TRUE(reached([&] {
        const PagedCollectionState &state = joined->collectionView()->collection().state();
        return !state.loading && !state.refreshing && membershipJourneyShownGroups(joined) == (QList<qint64> { 301, 302, 303 });
    }));
    // The fresh first page is the account's copy now (written once the page is shown, without waiting on it).
    bool fresh = false;
    for (int attempt = 0; attempt < 200 && !fresh; ++attempt) {
        const std::optional<QList<ChatGroupSummary>> copy = testsupport::runTask(cache->read(account, QStringLiteral("joined")));
        fresh = copy && copy->size() == 3
            && std::none_of(copy->cbegin(), copy->cend(), [](const ChatGroupSummary &group) { return group.id == kCachedOnlyGroupId; });
        if (!fresh)
            testsupport::runUntilIdle();
    }
    EXPECT_TRUE(fresh);
}

} // namespace
} // namespace e2e
