#include "viewmodels/messages/invite_chat_group_friends_holder.h"

#include "viewmodels/messages/friend_picker_fixture.h"
#include "viewmodels/messages/invite_chat_group_friends_view_model.h"

namespace {

using namespace friendpickers;

// A group as GET "/chat-groups/{id}" answers it for a viewer of that role and membership.
Json invitedGroup(qint64 id, const char *role, const char *membership, qint64 memberCount = 5, qint64 limit = 200)
{
    return Json { { "id", id }, { "name", "周末约饭" }, { "status", "active" }, { "member_count", memberCount },
        { "member_limit", limit }, { "join_policy", "open" }, { "provider_group_id", "@TGS#" + std::to_string(id) },
        { "sync_status", "synced" }, { "membership", Json { { "role", role }, { "status", membership } } },
        { "version", 3 } };
}

// The user 42 administers 302 (five members, one of them the friend 漫漫, and 王大厨 waiting for review) and
// 303, and has four friends.
struct InviteHolderFixture : FriendPickerFixture {
    int closes = 0;
    std::unique_ptr<InviteChatGroupFriendsHolder> holder;

    InviteHolderFixture()
    {
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/302"),
            FakeResponse::envelope(invitedGroup(302, "admin", "active")));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/chat-groups"),
            FakeResponse::envelope(managedGroupsAnswer(
                Json::array({ managedGroupRow(302, "周末约饭", 5), managedGroupRow(303, "读书会", 8) }))));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/302/members"),
            FakeResponse::envelope(cursorPage(Json::array({ Json { { "user_id", 42 }, { "status", "active" } },
                                                  Json { { "user_id", 9 }, { "status", "active" } } }),
                LastPage::NoCursor)));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/302/join-applications"),
            FakeResponse::envelope(
                cursorPage(Json::array({ Json { { "user_id", 8 }, { "status", "pending" } } }), LastPage::NoCursor)));
        serveFriends(Json::array({ friendRow(9, "漫漫", "manman"), friendRow(8, "王大厨", "wangdachu"),
            friendRow(7, "阿青", "aqing"), friendRow(11, "7号", "7hao") }));
    }

    InviteChatGroupFriendsHolder &open(qint64 groupId = 302)
    {
        holder = std::make_unique<InviteChatGroupFriendsHolder>(*container, groupId, [this] {
            ++closes;
            return true;
        });
        holder->setToastSink(toastSink());
        holder->start();
        testsupport::runUntil([this] { return holder->readiness() != MemberPickerHolder::Readiness::loading; });
        return *holder;
    }
};

// An administrator's friends in letter order, without the people the scans find in the group or waiting for its
// review (a pick of one of them leaves the selection); the limit under the search field, the other managed groups
// to pick from; "邀请(1)" sends the one command with the friend picked and closes the screen.
TEST(InviteChatGroupFriendsHolderTest, OffersFriendsNotInTheGroupAndSendsTheCommandWithThePicks)
{
    InviteHolderFixture f;
    InviteChatGroupFriendsHolder &holder = f.open();
    ASSERT_EQ(holder.readiness(), MemberPickerHolder::Readiness::ready);
    ASSERT_TRUE(holder.candidateStore());
    testsupport::runUntil([&] { return !holder.state().exclusions.isLoading && holder.candidateStore()->firstPageLoaded(); });
    EXPECT_EQ(FriendPickerFixture::shownCandidates(holder), QStringLiteral("A 阿青 # 7号"));
    const MemberPickerTexts texts = holder.texts();
    EXPECT_EQ(texts.pageName, QStringLiteral("invite_chat_group_friends_page"));
    EXPECT_EQ(texts.title, QStringLiteral("邀请成员"));
    EXPECT_EQ(texts.hint, QStringLiteral("可从 active 好友或管理群成员中选择；最多再邀请 4 人"));
    EXPECT_TRUE(texts.note.isEmpty());
    ASSERT_TRUE(holder.sourceGroups());
    ASSERT_EQ(holder.sourceGroups()->size(), 1);
    EXPECT_EQ(holder.sourceGroups()->front().id, 303);
    EXPECT_FALSE(holder.confirmEnabled());

    holder.toggle(FriendPickerFixture::candidate(holder, 7));
    // A friend the scans found cannot be picked.
    ChatGroupMember member;
    member.userId = 9;
    holder.toggle(member);
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("该用户已在群内或已有待处理邀请") });
    EXPECT_EQ(holder.selectionCount(), 1);
    EXPECT_EQ(FriendPickerFixture::shownCandidates(holder), QStringLiteral("A 阿青* # 7号"));
    EXPECT_EQ(holder.texts().confirmLabel.arg(holder.selectionCount()), QStringLiteral("邀请(1)"));
    ASSERT_TRUE(holder.confirmEnabled());

    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/chat-groups/302/invitations"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "user_id", 7 }, { "status", "active" } } }) } }));
    holder.confirm();
    testsupport::runUntil([&] { return f.closes == 1; });
    const QList<RecordedRequest> sent = f.server.requests();
    const auto post = std::find_if(sent.begin(), sent.end(), [](const RecordedRequest &request) {
        return request.method == QStringLiteral("POST");
    });
    ASSERT_NE(post, sent.end());
    ASSERT_TRUE(post->json);
    const Json body = *post->json;
    ASSERT_EQ(body["invitees"].size(), 1u);
    EXPECT_EQ(body["invitees"][0]["user_id"], 7);
    EXPECT_EQ(f.toasts.last(), QStringLiteral("已直接邀请 1 位用户入群"));
    EXPECT_EQ(f.toastKinds.last(), ToastKind::success);
}

// A search loads the friends the server finds for the trimmed keyword; the scans' findings stay out of them.
TEST(InviteChatGroupFriendsHolderTest, ASearchAsksTheServerWithTheKeywordAndKeepsTheExclusions)
{
    InviteHolderFixture f;
    InviteChatGroupFriendsHolder &holder = f.open();
    testsupport::runUntil([&] { return !holder.state().exclusions.isLoading && holder.candidateStore()->firstPageLoaded(); });
    const std::shared_ptr<PagedStore> before = holder.candidateStore();
    holder.search(QStringLiteral(" 漫 "));
    ASSERT_NE(holder.candidateStore(), before);
    testsupport::runUntil([&] { return holder.candidateStore()->firstPageLoaded(); });
    std::optional<QString> keyword;
    for (const RecordedRequest &request : f.server.requests())
        if (request.path == QStringLiteral("/api/v1/friends"))
            keyword = request.queryValue(QStringLiteral("keyword"));
    EXPECT_EQ(keyword, QStringLiteral("漫"));
    EXPECT_EQ(FriendPickerFixture::shownCandidates(holder), QStringLiteral("A 阿青 # 7号"));
    // The keyword in force again does nothing.
    const std::shared_ptr<PagedStore> searched = holder.candidateStore();
    holder.search(QStringLiteral("漫"));
    EXPECT_EQ(holder.candidateStore(), searched);
}

// What the screen says before it can pick: a failed load with its retry, a viewer who may not invite, a group
// without a place left (nobody can be picked).
TEST(InviteChatGroupFriendsHolderTest, SaysWhyItCannotPick)
{
    InviteHolderFixture f;
    int answers = 0;
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/302"), [&](const RecordedRequest &) {
        if (++answers == 1)
            return FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } });
        return FakeResponse::envelope(invitedGroup(302, "member", "active", 200, 200));
    });
    InviteChatGroupFriendsHolder &holder = f.open();
    EXPECT_EQ(holder.readiness(), MemberPickerHolder::Readiness::failed);
    EXPECT_EQ(holder.readinessMessage(), InviteChatGroupFriendsHolder::kLoadFailedText);
    EXPECT_FALSE(holder.candidateStore());
    holder.retry();
    testsupport::runUntil([&] { return holder.readiness() == MemberPickerHolder::Readiness::ready; });
    EXPECT_EQ(holder.texts().hint, QStringLiteral("群成员名额已满，暂时不能继续邀请"));
    // A member only leaves the judgement to the server and picks from no managed group.
    EXPECT_EQ(holder.texts().note, QStringLiteral("不会读取完整群成员或待审核名单，是否重复由服务端提交时校验"));
    EXPECT_FALSE(holder.sourceGroups());
    EXPECT_FALSE(holder.picksEnabled());

    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/304"),
        FakeResponse::envelope(invitedGroup(304, "member", "left")));
    InviteChatGroupFriendsHolder &left = f.open(304);
    EXPECT_EQ(left.readiness(), MemberPickerHolder::Readiness::denied);
    EXPECT_EQ(left.readinessMessage(), InviteChatGroupFriendsHolder::kNotMemberText);
    EXPECT_FALSE(left.candidateStore());
}

} // namespace
