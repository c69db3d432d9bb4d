#include "viewmodels/messages/create_chat_group_holder.h"

#include "viewmodels/messages/friend_picker_fixture.h"

namespace {

using namespace friendpickers;

// The user 42 (林小雨) may start groups, manages 302 and has four friends; her own account is listed among them
// by a server that does so.
struct CreateHolderFixture : FriendPickerFixture {
    explicit CreateHolderFixture(const QString &status = QStringLiteral("normal"))
        : FriendPickerFixture(status)
    {
        serveManaged(4);
        serveFriends(Json::array({ friendRow(9, "漫漫", "manman"), friendRow(42, "林小雨", "linxiaoyu"),
            friendRow(7, "阿青", "aqing"), friendRow(11, "7号", "7hao"), friendRow(12, "麦田", "maitian") }));
    }

    void serveManaged(qint64 maxInvitees, std::optional<bool> canCreate = std::nullopt)
    {
        Json answer = managedGroupsAnswer(Json::array({ managedGroupRow(302, "周末约饭", 5) }), maxInvitees);
        if (canCreate)
            answer["creation_policy"]["can_create"] = *canCreate;
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/chat-groups"), FakeResponse::envelope(answer));
    }

    std::unique_ptr<CreateChatGroupHolder> open()
    {
        auto holder = std::make_unique<CreateChatGroupHolder>(
            *container, CreateChatGroupViewModel::dependenciesFrom(*container));
        holder->setToastSink(toastSink());
        testsupport::runUntil([&] { return holder->readiness() != MemberPickerHolder::Readiness::loading; });
        return holder;
    }

    static void pick(CreateChatGroupHolder &holder, qint64 userId)
    {
        const qsizetype before = holder.selectionCount();
        holder.toggle(FriendPickerFixture::candidate(holder, userId));
        testsupport::runUntil([&] { return holder.selectionCount() != before; });
    }
};

// The friends in letter sections ("#" last) without the user; picks go into the draft, "完成" takes a press from
// two picks on, and the policy's hint turns to an error once the picks pass a limit that shrank.
TEST(CreateChatGroupHolderTest, PicksFriendsIntoTheDraftUnderThePolicysLimits)
{
    CreateHolderFixture f;
    const std::unique_ptr<CreateChatGroupHolder> holder = f.open();
    ASSERT_EQ(holder->readiness(), MemberPickerHolder::Readiness::ready);
    ASSERT_TRUE(holder->candidateStore());
    testsupport::runUntil([&] { return holder->candidateStore()->firstPageLoaded(); });
    EXPECT_EQ(FriendPickerFixture::shownCandidates(*holder), QStringLiteral("A 阿青 M 麦田 漫漫 # 7号"));
    MemberPickerTexts texts = holder->texts();
    EXPECT_EQ(texts.pageName, QStringLiteral("create_chat_group_page"));
    EXPECT_EQ(texts.hint, QStringLiteral("选择 2～4 位好友创建腾讯 Public 群，回调确认后进入"));
    EXPECT_EQ(texts.hintTone, MemberPickerTexts::Tone::note);
    EXPECT_EQ(texts.confirmLabel, QStringLiteral("完成(%1)"));
    EXPECT_EQ(holder->fallbackLocation(), QStringLiteral("/messages"));

    CreateHolderFixture::pick(*holder, 7);
    EXPECT_FALSE(holder->confirmEnabled());
    EXPECT_FALSE(holder->avatar().shown);
    CreateHolderFixture::pick(*holder, 9);
    CreateHolderFixture::pick(*holder, 12);
    EXPECT_TRUE(holder->confirmEnabled());
    EXPECT_TRUE(holder->avatar().shown);
    EXPECT_EQ(FriendPickerFixture::shownCandidates(*holder), QStringLiteral("A 阿青* M 麦田* 漫漫* # 7号"));
    EXPECT_TRUE(f.toasts.isEmpty());

    // The managed groups come again with a smaller limit: the three picks pass it.
    f.serveManaged(2);
    holder->retryBootstrap();
    testsupport::runUntil([&] { return holder->policy() && holder->policy()->maxInviteesPerCommand == 2; });
    texts = holder->texts();
    EXPECT_EQ(texts.hint, QStringLiteral("选择 2～2 位好友创建腾讯 Public 群，回调确认后进入"));
    EXPECT_EQ(texts.hintTone, MemberPickerTexts::Tone::error);
    EXPECT_FALSE(holder->confirmEnabled());
}

// An account that may not start a group, or a policy that refuses it, is told so instead of picking.
TEST(CreateChatGroupHolderTest, AnAccountThatMayNotStartAGroupIsToldWhy)
{
    {
        SCOPED_TRACE("restricted account");
        CreateHolderFixture f(QStringLiteral("banned"));
        const std::unique_ptr<CreateChatGroupHolder> holder = f.open();
        EXPECT_EQ(holder->readiness(), MemberPickerHolder::Readiness::denied);
        EXPECT_EQ(holder->readinessMessage(), CreateChatGroupHolder::kNotEligibleText);
        EXPECT_FALSE(holder->candidateStore());
    }
    {
        SCOPED_TRACE("policy refuses");
        CreateHolderFixture f;
        f.serveManaged(4, false);
        const std::unique_ptr<CreateChatGroupHolder> holder = f.open();
        EXPECT_EQ(holder->readiness(), MemberPickerHolder::Readiness::denied);
        EXPECT_EQ(holder->readinessMessage(), CreateChatGroupHolder::kNotAllowedText);
        EXPECT_FALSE(holder->candidateStore());
    }
}

// Managed groups that fail to load keep nothing back: the friends show, and picks wait for the limits.
TEST(CreateChatGroupHolderTest, FailedManagedGroupsLeaveTheFriendsShownAndPicksWaitingForTheLimits)
{
    CreateHolderFixture f;
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/chat-groups"),
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } }));
    const std::unique_ptr<CreateChatGroupHolder> holder = f.open();
    EXPECT_EQ(holder->readiness(), MemberPickerHolder::Readiness::ready);
    EXPECT_TRUE(holder->state().bootstrap.hasError());
    EXPECT_FALSE(holder->picksEnabled());
    EXPECT_TRUE(holder->texts().hint.isEmpty());
    f.serveManaged(4);
    holder->retryBootstrap();
    testsupport::runUntil([&] { return holder->picksEnabled(); });
    EXPECT_FALSE(holder->texts().hint.isEmpty());
}

} // namespace
