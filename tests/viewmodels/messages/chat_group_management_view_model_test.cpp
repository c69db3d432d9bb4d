/*
 * Runs a ChatGroupManagementViewModel for group 7 against the loopback server, signed in as user
 * 42. RemovalFixture answers the detail, member and DELETE requests from its own fields, so a test
 * sets those fields or replaces a route first, then calls open(), which builds the model, installs
 * a confirmation hook and waits for the first load. From there the tests tick members and run a
 * removal, a further page or a search, and compare the model's state with the requests the server
 * recorded.
 */
#include "viewmodels/messages/chat_group_management_view_model.h"

#include "services/chat/chat_group_membership_refresh_coordinator.h"

#include "viewmodels/messages/chat_group_screen_fixture.h"

namespace {

using namespace groupscreens;

struct RemovalFixture : ChatGroupScreenFixture {
    Json members = Json::array({ memberRow(42, "陈一舟", "owner"), memberRow(10, "阿青", "admin"),
        memberRow(11, "小满"), memberRow(12, "老周") });
    // Equals the number of rows above. A DELETE lowers this count but leaves the rows alone, so a
    // member who was removed still appears if the list is read again.
    qint64 memberCount = 4;
    QString viewerRole = QStringLiteral("owner");
    // One entry for each question asked, holding the members in the order the model passed them.
    QList<QList<ChatGroupMember>> confirmations;
    // Null until open(). As a member of the derived struct it is destroyed before the container
    // and the clock in the base, which it was built with.
    std::unique_ptr<ChatGroupManagementViewModel> model;

    RemovalFixture()
    {
        serveDetail(7, [this] { return groupDetail(7, viewerRole.toUtf8().constData(), "active", memberCount); });
        serveMembers(7, [this](const RecordedRequest &request) {
            return cursorPage(rowsOfRole(members, request), LastPage::NoCursor);
        });
        // Matches the DELETE of any member of group 7. The count drops before the answer is built,
        // so the first removal from 4 answers 3, and the next detail read gives 3 as well.
        server.onMatch(QStringLiteral("DELETE"),
            QRegularExpression(QStringLiteral("/api/v1/chat-groups/7/members/\\d+")), [this](const RecordedRequest &) {
                --memberCount;
                return FakeResponse::envelope(Json { { "member_count", memberCount } });
            });
    }

    void open()
    {
        model = std::make_unique<ChatGroupManagementViewModel>(container, 7, screenClock);
        ChatGroupManagementViewModel::Hooks hooks;
        // Agrees to every question, so a removal goes straight on to its requests.
        hooks.confirmRemoval = [this](QList<ChatGroupMember> ticked) -> QCoro::Task<bool> {
            confirmations.append(ticked);
            co_return true;
        };
        model->setHooks(std::move(hooks));
        model->start();
        settle();
    }
    void settle()
    {
        // Covers the first load and a further page, but not a removal; tests run removeSelected()
        // to its end before calling this.
        testsupport::runUntil([this] { return !model->state().loading && !model->state().loadingMore; });
    }
    [[nodiscard]] QList<qint64> listed() const
    {
        QList<qint64> ids;
        for (const ChatGroupMember &member : model->state().members)
            ids.append(member.userId);
        return ids;
    }
    void tick(qint64 userId)
    {
        // Passes the model its own current record of the member, version included. An id that
        // isn't listed does nothing.
        for (const ChatGroupMember &member : model->state().members)
            if (member.userId == userId)
                model->toggle(member);
    }
};

TEST(ChatGroupManagementTest, TheOwnerSeesAdminsAndMembersAndAnAdminOnlyMembersNeverThemselves)
{
    RemovalFixture f;
    f.open();
    // Admins come before plain members, and the owner's row, 42, is left out.
    EXPECT_EQ(f.listed(), (QList<qint64> { 10, 11, 12 }));

    // A second fixture, because role and rows have to be in place before open() reads them.
    RemovalFixture admin;
    admin.viewerRole = QStringLiteral("admin");
    // The viewer (42) is listed as a plain member by the server here: still never offered.
    admin.members = Json::array(
        { memberRow(9, "群主", "owner"), memberRow(10, "阿青", "admin"), memberRow(42, "我"), memberRow(11, "小满") });
    admin.open();
    // Rows 9 and 10 drop out by role and 42 for being the viewer, which leaves 11.
    EXPECT_EQ(admin.listed(), (QList<qint64> { 11 }));
    for (const RecordedRequest &request :
        admin.sent(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/7/members")))
        EXPECT_EQ(request.queryValue(QStringLiteral("role")), QStringLiteral("member"));
}

TEST(ChatGroupManagementTest, ARunStopsWhenTheGroupIsDownToThreePeople)
{
    RemovalFixture f;
    f.open();
    f.tick(11);
    f.tick(12);
    ASSERT_TRUE(f.model->state().canSubmit());
    // The group starts at 4. Removing 11 brings it to 3, the smallest size allowed, so the run
    // ends before 12 is asked for.
    testsupport::runTask(f.model->removeSelected());
    f.settle();
    EXPECT_EQ(f.model->state().removalNotice, QStringLiteral("已移出 1 位成员。群聊至少保留 3 人，已停止移出成员"));
    EXPECT_EQ(f.count(QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat-groups/7/members/11")), 1);
    EXPECT_EQ(f.count(QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat-groups/7/members/12")), 0);
    // The stopped run drops its ticks, including that of 12, who was not removed.
    EXPECT_TRUE(f.model->state().selected.isEmpty());
    EXPECT_FALSE(f.model->state().removing);
    auto coordinator = f.container.read(chatGroupMembershipRefreshProvider.notifier());
    testsupport::runUntil(
        [&] { return ChatGroupMembershipRefreshCoordinator::generation(coordinator->state(), 7) > 0; });

    // Three people: nothing can be sent.
    f.tick(12);
    EXPECT_EQ(f.model->state().detail->memberCount, 3);
    // Member 12 is ticked again just above, so it is the count of 3 that blocks sending, not an
    // empty selection.
    EXPECT_FALSE(f.model->state().canSubmit());
}

TEST(ChatGroupManagementTest, AFailureAfterOneRemovalStopsTheRunAndSaysSo)
{
    RemovalFixture f;
    // Six people leave room for all three removals (6 to 3), so the size limit can't be what stops
    // this run.
    f.memberCount = 6;
    f.open();
    // The refusal arrives with HTTP status 200 and a non-zero code in the body, so the model has
    // to judge by the code. Other ids still get the fixture's answer.
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat-groups/7/members/12"),
        FakeResponse::json(200, Json { { "code", 40301 }, { "message", "没有权限移除该成员" } }));
    f.tick(11);
    f.tick(12);
    f.tick(10);
    testsupport::runTask(f.model->removeSelected());
    f.settle();
    EXPECT_EQ(f.model->state().removalNotice,
        QStringLiteral("已移出 1 位成员，后续操作已停止。没有权限移除该成员；请刷新名单确认结果后重新选择"));
    EXPECT_EQ(f.count(QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat-groups/7/members/10")), 0);
    // Ticked in order 11, 12, 10.
    ASSERT_EQ(f.confirmations.size(), 1);
    // The list shows 10 first, so finding it last here proves that the order of ticking is kept.
    EXPECT_EQ(f.confirmations.first().at(2).userId, 10);
}

TEST(ChatGroupManagementTest, TheConfirmationNamesAtMostThreeMembers)
{
    QList<ChatGroupMember> members;
    for (const char *name : { "甲", "乙", "丙", "丁" }) {
        ChatGroupMember member;
        member.nickname = QString::fromUtf8(name);
        members.append(member);
    }
    const auto name = [](const ChatGroupMember &member) { return member.nickname; };
    // Four members give three names, then 等 and the full total of 4. Two members are all named, so
    // 等 is dropped.
    EXPECT_EQ(ChatGroupManagementViewModel::confirmationText(members, name),
        QStringLiteral("确定将「甲」、「乙」、「丙」等4 位成员移出群聊吗？"));
    EXPECT_EQ(ChatGroupManagementViewModel::confirmationText(members.mid(0, 2), name),
        QStringLiteral("确定将「甲」、「乙」2 位成员移出群聊吗？"));
}

TEST(ChatGroupManagementTest, APageThatRepeatsItsCursorCountsAsAFailedLoad)
{
    RemovalFixture f;
    // Replaces the fixture's answer. Lists of other roles still load normally, so the failure
    // comes from the plain members alone.
    f.serveMembers(7, [&](const RecordedRequest &request) {
        if (request.queryValue(QStringLiteral("role")) != QStringLiteral("member"))
            return cursorPage(f.rowsOfRole(f.members, request), LastPage::NoCursor);
        // Claims more with no cursor at all.
        return cursorPage(Json::array({ memberRow(11, "小满") }), LastPage::NoCursor, nullptr, true);
    });
    f.open();
    EXPECT_EQ(f.model->state().loadError, QStringLiteral("成员加载失败，请重试"));
    EXPECT_FALSE(f.model->state().canSubmit());
}

TEST(ChatGroupManagementTest, ALaterPageDecidesForAMemberMetAgainAndAUsedCursorFailsTheNextPage)
{
    RemovalFixture f;
    // Plain members in pages: 12 has left by the second page, 11 is renamed there, and the third page repeats its
    // cursor.
    f.serveMembers(7, [&](const RecordedRequest &request) {
        if (request.queryValue(QStringLiteral("role")) != QStringLiteral("member"))
            return cursorPage(f.rowsOfRole(f.members, request), LastPage::NoCursor);
        const QString cursor = request.queryValue(QStringLiteral("cursor")).value_or(QString());
        if (cursor.isEmpty())
            return cursorPage(Json::array({ memberRow(11, "小满"), memberRow(12, "老周") }), "m2");
        if (cursor == u"m2") {
            Json left = memberRow(12, "老周");
            left["status"] = "left";
            return cursorPage(Json::array({ left, memberRow(13, "阿杰"), memberRow(11, "小满满", "member", 2) }), "m3");
        }
        // The next cursor is the one that fetched this page. Following it would ask for the same
        // page for ever.
        return cursorPage(Json::array({ memberRow(14, "阿宁") }), "m3");
    });
    f.open();
    // Ticked before the second page arrives, so that page has selected records to update.
    f.tick(11);
    f.tick(12);
    testsupport::runTask(f.model->loadMore());
    // Member 12 goes, 13 is added at the end and 11 keeps its place although the second page lists
    // it last.
    EXPECT_EQ(f.listed(), (QList<qint64> { 10, 11, 13 }));
    EXPECT_EQ(f.model->state().members.at(1).nickname, QStringLiteral("小满满"));
    ASSERT_EQ(f.model->state().selected.size(), 1) << "the member who left is unticked";
    EXPECT_EQ(f.model->state().selected.first().version, 2) << "the ticked member takes the later record";

    testsupport::runTask(f.model->loadMore());
    EXPECT_EQ(f.model->state().loadError, QStringLiteral("加载更多失败，请重试"));
    // Member 14 came with the rejected page, so nothing of that page is kept.
    EXPECT_EQ(f.listed(), (QList<qint64> { 10, 11, 13 }));
    EXPECT_TRUE(f.model->state().hasMore) << "the failed page can be asked for again";
}

TEST(ChatGroupManagementTest, TypingVoidsTheLoadAndSearchesAfterThePause)
{
    RemovalFixture f;
    f.open();
    f.tick(11);
    f.model->search(QStringLiteral("小"));
    EXPECT_TRUE(f.model->state().loading);
    // One millisecond short of the 300 ms pause. Events are drained before counting, so a search
    // that started too early would already be in the base count and the check below would fail.
    f.screenClock.advance(std::chrono::milliseconds(299));
    testsupport::drainEvents();
    const int before = f.count(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/7"));
    f.screenClock.advance(std::chrono::milliseconds(1));
    f.settle();
    EXPECT_EQ(f.count(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/7")), before + 1);
    EXPECT_EQ(f.model->state().keyword, QStringLiteral("小"));
    // The search keeps what was ticked.
    EXPECT_TRUE(f.model->state().isSelected(11));
    const auto last = f.sent(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/7/members")).last();
    EXPECT_EQ(last.queryValue(QStringLiteral("keyword")), QStringLiteral("小"));
}

} // namespace
