#include "viewmodels/messages/managed_group_member_picker_view_model.h"

#include "models/chat/chat_group_member.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/messages/chat_group_screen_fixture.h"

namespace {

using namespace groupscreens;

ManagedGroupMemberPickerArgs pickerArgsOfDinnerGroup()
{
    ManagedGroupMemberPickerArgs args;
    args.group.id = 302;
    args.group.name = QStringLiteral("周末约饭");
    args.currentUserId = 42;
    args.maxSelectionCount = 5;
    return args;
}

QList<qint64> pickerCandidateIds(const PagedStore &store)
{
    QList<qint64> ids;
    for (qsizetype row = 0; row < store.count(); ++row)
        ids.append(pagedItem<ChatGroupMember>(store, row)->userId);
    return ids;
}

ChatGroupMember pickerMember(qint64 userId)
{
    ChatGroupMember member;
    member.userId = userId;
    return member;
}

TEST(ManagedGroupMemberPickerTest, OffersTheGroupsActiveMembersButTheUserAndTheExcludedOnceEach)
{
    ChatGroupScreenFixture f;
    f.serveMembers(302, [](const RecordedRequest &request) {
        if (!request.queryValue(QStringLiteral("cursor")))
            return cursorPage(Json::array({ memberRow(42, "我"), memberRow(7, "阿青"), memberRow(8, "王大厨") }), "c1");
        // The second page repeats 阿青 under a new name, lists an excluded member and hands back the cursor it was
        // asked with, which ends the list.
        return cursorPage(
            Json::array({ memberRow(7, "阿青青"), memberRow(9, "已在群内"), memberRow(11, "小满") }), "c1");
    });
    ManagedGroupMemberPickerArgs args = pickerArgsOfDinnerGroup();
    args.excludedUserIds = { 8, 9 };
    ManagedGroupMemberPickerViewModel model(f.container, args);
    PagedStore &store = *model.candidates();
    testsupport::runUntil([&] { return store.firstPageLoaded(); });
    testsupport::runTask(store.moreSettled());
    EXPECT_EQ(pickerCandidateIds(store), (QList<qint64> { 7, 11 }));
    EXPECT_EQ(pagedItem<ChatGroupMember>(store, 0)->nickname, QStringLiteral("阿青青"));
    EXPECT_FALSE(store.nextCursor());
    EXPECT_FALSE(store.lastPageFailed());

    // A search reads the members anew for the trimmed keyword; the same keyword again reads nothing.
    model.search(QStringLiteral("  小满 "));
    testsupport::runUntil([&] { return model.candidates()->firstPageLoaded(); });
    model.search(QStringLiteral("小满"));
    const auto asked = f.sent(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/302/members"));
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.at(2).queryValue(QStringLiteral("keyword")), QStringLiteral("小满"));
    for (const RecordedRequest &request : asked)
        EXPECT_EQ(request.queryValue(QStringLiteral("status")), QStringLiteral("active"));
}

TEST(ManagedGroupMemberPickerTest, TicksKeepTheCallersPicksAndHandTheWholeSelectionBackSorted)
{
    ChatGroupScreenFixture f;
    f.serveMembers(302, [](const RecordedRequest &) { return cursorPage(Json::array(), LastPage::NoCursor); });
    ManagedGroupMemberPickerArgs args = pickerArgsOfDinnerGroup();
    ChatGroupInvitee fromOtherGroup;
    fromOtherGroup.userId = 30;
    fromOtherGroup.sourceType = ChatGroupInvitationSourceType::managedGroup;
    fromOtherGroup.sourceChatGroupId = 301;
    args.initialSelection = { ChatGroupInvitee::friendOf(20), fromOtherGroup, ChatGroupInvitee::friendOf(20) };
    args.maxSelectionCount = 3;
    ManagedGroupMemberPickerViewModel model(f.container, args);
    model.setToastSink([&](const QString &message, ToastKind) { f.toasts.append(message); });

    EXPECT_EQ(model.sourceLabel(pickerMember(20)), QStringLiteral("已通过 active 好友选择"));
    EXPECT_EQ(model.sourceLabel(pickerMember(30)), QStringLiteral("已从其他管理群选择"));
    EXPECT_EQ(model.sourceLabel(pickerMember(10)), QStringLiteral("来自 周末约饭"));
    model.toggle(pickerMember(10));
    EXPECT_EQ(model.sourceLabel(pickerMember(10)), QStringLiteral("已从该管理群选择"));
    // Full: a fourth tick is refused with the limit, an untick of the friend frees a place.
    model.toggle(pickerMember(5));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("最多可选择 3 位邀请对象") });
    model.toggle(pickerMember(20));
    model.toggle(pickerMember(5));

    const QList<ChatGroupInvitee> result = model.result();
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result.at(0).userId, 5);
    EXPECT_EQ(result.at(0).sourceType, ChatGroupInvitationSourceType::managedGroup);
    EXPECT_EQ(result.at(0).sourceChatGroupId, std::optional<qint64>(302));
    EXPECT_EQ(result.at(1).userId, 10);
    EXPECT_EQ(result.at(2), fromOtherGroup);
}

TEST(ManagedGroupMemberPickerTest, WithNoPlaceLeftEveryTickSaysSo)
{
    ChatGroupScreenFixture f;
    f.serveMembers(302, [](const RecordedRequest &) { return cursorPage(Json::array(), LastPage::NoCursor); });
    ManagedGroupMemberPickerArgs args = pickerArgsOfDinnerGroup();
    args.maxSelectionCount = 0;
    ManagedGroupMemberPickerViewModel model(f.container, args);
    model.setToastSink([&](const QString &message, ToastKind) { f.toasts.append(message); });
    model.toggle(pickerMember(10));
    EXPECT_TRUE(model.result().isEmpty());
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("最多可选择 0 位邀请对象") });
}

// Opened by the group's id alone: the group is loaded first; a group the user manages offers its members with
// nothing picked, under its name and the new group's invitee limit; a failed load offers a retry; a group the user
// only belongs to, or none at all, is said to be no group to pick from.
TEST(ManagedGroupMemberPickerTest, ByTheGroupsIdItLoadsTheGroupAndPicksOnlyFromOneTheUserManages)
{
    ChatGroupScreenFixture f;
    int detailAnswers = 0;
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/302"), [&](const RecordedRequest &) {
        if (++detailAnswers == 1)
            return FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } });
        return FakeResponse::envelope(groupDetail(302, "admin", "active"));
    });
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/chat-groups"), [](const RecordedRequest &) {
        return FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false },
            { "creation_policy", Json { { "min_member_count", 3 }, { "max_member_count", 50 },
                                         { "max_invitees_per_command", 4 } } } });
    });
    f.serveMembers(302, [](const RecordedRequest &) {
        return cursorPage(Json::array({ memberRow(42, "我", "admin"), memberRow(7, "阿青"), memberRow(8, "王大厨") }), LastPage::NoCursor);
    });
    ManagedGroupMemberPickerViewModel model(f.container, qint64(302));
    EXPECT_EQ(model.readiness(), MemberPickerHolder::Readiness::loading);
    EXPECT_FALSE(model.candidateStore());
    testsupport::runUntil([&] { return model.readiness() != MemberPickerHolder::Readiness::loading; });
    EXPECT_EQ(model.readiness(), MemberPickerHolder::Readiness::failed);
    EXPECT_EQ(model.readinessMessage(), ManagedGroupMemberPickerViewModel::kGroupFailedText);
    EXPECT_FALSE(model.candidateStore());

    model.retry();
    testsupport::runUntil([&] { return model.readiness() == MemberPickerHolder::Readiness::ready; });
    EXPECT_EQ(model.texts().title, QStringLiteral("周末约饭"));
    EXPECT_EQ(model.args().maxSelectionCount, 4);
    EXPECT_EQ(model.selectionCount(), 0);
    ASSERT_TRUE(model.candidateStore());
    PagedStore &store = *model.candidateStore();
    testsupport::runUntil([&] { return store.firstPageLoaded(); });
    EXPECT_EQ(pickerCandidateIds(store), (QList<qint64> { 7, 8 }));
    model.toggle(pickerMember(7));
    const QList<ChatGroupInvitee> picked = model.confirmResult().value<QList<ChatGroupInvitee>>();
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.front().userId, 7);
    EXPECT_EQ(picked.front().sourceChatGroupId, 302);

    struct Case {
        const char *name;
        FakeResponse detail;
    };
    const std::vector<Case> others {
        { "a member only", FakeResponse::envelope(groupDetail(303, "member", "active")) },
        { "an administrator who left", FakeResponse::envelope(groupDetail(303, "admin", "left")) },
        { "no such group", FakeResponse::json(404, Json { { "code", 40400 }, { "message", "no" } }) },
    };
    for (const Case &other : others) {
        SCOPED_TRACE(other.name);
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/303"), other.detail);
        ManagedGroupMemberPickerViewModel denied(f.container, qint64(303));
        testsupport::runUntil([&] { return denied.readiness() != MemberPickerHolder::Readiness::loading; });
        EXPECT_EQ(denied.readiness(), MemberPickerHolder::Readiness::denied);
        EXPECT_EQ(denied.readinessMessage(), ManagedGroupMemberPickerViewModel::kNotManagedText);
        EXPECT_FALSE(denied.candidateStore());
    }
    EXPECT_EQ(f.count(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/303/members")), 0);
}

} // namespace
