/*
 * Tests the member list and the join application list of group 7 as its managers see them.
 * ListsFixture serves both lists from JSON rows, and open() sets the hooks, starts the model and
 * waits until neither list is loading. The tests then load pages, decide applications or run menu
 * choices, and compare the model's state with the requests the server recorded and the toasts
 * shown. Members are asked for by role, so a handler has to look at the `role` parameter as well
 * as at the cursor.
 */
#include "viewmodels/messages/chat_group_management_lists_view_model.h"

#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "utils/instant.h"

#include "viewmodels/messages/chat_group_screen_fixture.h"

namespace {

using namespace groupscreens;

struct ListsFixture : ChatGroupScreenFixture {
    // One owner, one admin and two plain members. The handler returns the rows that match the
    // requested role, so the full list is put together from several requests.
    Json members = Json::array({ memberRow(42, "陈一舟", "owner"), memberRow(10, "阿青", "admin"),
        memberRow(11, "小满"), memberRow(12, "老周") });
    // The two rows differ in their optional fields: the first has a message, the second a request
    // source instead.
    Json applications = Json::array(
        { Json { { "id", 501 }, { "user_id", 20 }, { "nickname", "新人" }, { "application_message", "想一起吃饭" } },
            Json { { "id", 502 }, { "user_id", 21 }, { "nickname", "路人" }, { "request_source", "member_invite" } } });
    int detailReloads = 0;
    bool confirmRemoval = true;
    // Declared last and so destroyed first, while the counters and flags its hooks reach through
    // `this` still exist.
    std::unique_ptr<ChatGroupManagementListsViewModel> model;

    ListsFixture()
    {
        serveMembers(7, [this](const RecordedRequest &request) {
            return cursorPage(rowsOfRole(members, request), LastPage::NoCursor);
        });
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/7/join-applications"),
            [this](const RecordedRequest &) {
                return FakeResponse::envelope(cursorPage(applications, LastPage::NoCursor));
            });
    }

    // The role is the viewer's and goes to the model as given. The hooks are in place before
    // start(), and the call returns when both lists have stopped loading, so tests can read their
    // items at once.
    void open(const QString &role = QStringLiteral("owner"))
    {
        model = std::make_unique<ChatGroupManagementListsViewModel>(container, 7, role, screenClock);
        ChatGroupManagementListsViewModel::Hooks hooks;
        hooks.toast = [this](const QString &message, ToastKind kind) {
            toasts.append(message);
            toastKinds.append(kind);
        };
        hooks.push = [](QString) { return true; };
        hooks.routeIsCurrent = [] { return true; };
        hooks.confirmRemoval = [this](ChatGroupMember) -> QCoro::Task<bool> { co_return confirmRemoval; };
        // Gives the owner's detail of an active group whatever role open() was called with.
        hooks.currentDetail = [] {
            return std::optional<ChatGroupDetail>(ChatGroupDetail::fromJson(groupDetail(7, "owner", "active")));
        };
        // Counts the request for a reload without carrying it out.
        hooks.reloadDetail = [this] { ++detailReloads; };
        model->setHooks(std::move(hooks));
        model->start();
        testsupport::runUntil(
            [this] { return !model->state().members.loading && !model->state().applications.loading; });
    }
    // Gives a default member when the id is not listed, so comparing the returned userId with the
    // one asked for shows whether the row is still there.
    [[nodiscard]] ChatGroupMember member(qint64 userId) const
    {
        for (const ChatGroupMember &m : model->state().members.items)
            if (m.userId == userId)
                return m;
        return {};
    }
};

TEST(ChatGroupManagementListsTest, TheMenuFollowsTheViewersRole)
{
    // Joins each entry as value=label, so one string comparison covers the values, the labels and
    // their order.
    const auto values = [](const QString &memberRole, const QString &myRole) {
        ChatGroupMember member;
        member.role = memberRole;
        QStringList found;
        for (const ChatGroupMemberMenuEntry &entry : ChatGroupManagementListsViewModel::menuFor(member, myRole))
            found.append(entry.value + u'=' + entry.label);
        return found.join(u',');
    };
    EXPECT_EQ(
        values(QStringLiteral("member"), QStringLiteral("admin")), QStringLiteral("mute=禁言 24 小时,remove=移出社群"));
    EXPECT_EQ(values(QStringLiteral("member"), QStringLiteral("owner")),
        QStringLiteral("mute=禁言 24 小时,promote=设为群管,remove=移出社群"));
    EXPECT_EQ(values(QStringLiteral("admin"), QStringLiteral("owner")),
        QStringLiteral("mute=禁言 24 小时,demote=取消群管,remove=移出社群"));
    // The owner's own row has no entries, not even for the owner.
    EXPECT_EQ(values(QStringLiteral("owner"), QStringLiteral("owner")), QString());
}

TEST(ChatGroupManagementListsTest, AMemberOnTwoPagesShowsOnceInItsFirstPlaceWithTheLaterRecord)
{
    ListsFixture f;
    // The plain members come in two server pages; 小满 is on both, renamed on the second.
    f.serveMembers(7, [&](const RecordedRequest &request) {
        // A request without a role is read as an empty role and takes the branch for everything
        // but plain members.
        const QString role = request.queryValue(QStringLiteral("role")).value_or(QString());
        if (role != u"member")
            return cursorPage(f.rowsOfRole(f.members, request), LastPage::NoCursor);
        // No cursor asks for the first page, which names "m2" as the next one; a request that has
        // a cursor gets the second.
        if (!request.queryValue(QStringLiteral("cursor")))
            return cursorPage(Json::array({ memberRow(11, "小满"), memberRow(12, "老周") }), "m2");
        return cursorPage(
            Json::array({ memberRow(13, "阿杰"), memberRow(11, "小满满", "member", 2) }), LastPage::NoCursor);
    });
    f.open();
    ASSERT_TRUE(f.model->state().members.hasMore);
    testsupport::runTask(f.model->loadMoreMembers());
    QStringList names;
    for (const ChatGroupMember &member : f.model->state().members.items)
        names.append(member.nickname);
    // The first pages give users 42, 10, 11, 12 and the next one 13, 11. User 11 keeps the third
    // place but takes the new nickname, and 13 goes to the end, which makes five rows instead of
    // six.
    EXPECT_EQ(names, (QStringList { "陈一舟", "阿青", "小满满", "老周", "阿杰" }));
    EXPECT_FALSE(f.model->state().members.hasMore);
}

TEST(ChatGroupManagementListsTest, AFailedNextPageIsToastedAndAskedForAgainAndTheLocalRowsOutliveReloads)
{
    ListsFixture f;
    // Counts the asks for the second page, so the handler can fail the first and answer the next.
    int secondPages = 0;
    f.serveMembers(7, [&](const RecordedRequest &request) {
        const QString role = request.queryValue(QStringLiteral("role")).value_or(QString());
        if (role != u"member")
            return cursorPage(f.rowsOfRole(f.members, request), LastPage::NoCursor);
        if (!request.queryValue(QStringLiteral("cursor")))
            return cursorPage(Json::array({ memberRow(11, "小满"), memberRow(12, "老周") }), "m2");
        // The first ask for the second page fails.
        if (++secondPages == 1)
            return Json("not a page");
        return cursorPage(Json::array({ memberRow(13, "阿杰") }), LastPage::NoCursor);
    });
    f.open();
    const qsizetype toastsBefore = f.toasts.size();
    testsupport::runTask(f.model->loadMoreMembers());
    EXPECT_EQ(f.toasts.size(), toastsBefore + 1) << "the failure is toasted";
    EXPECT_EQ(f.toastKinds.last(), ToastKind::guessed);
    // The owner, the admin and the two plain members of the first page: a failed page takes no
    // rows away.
    EXPECT_EQ(f.model->state().members.items.size(), 4);
    EXPECT_TRUE(f.model->state().members.hasMore) << "the failed page can be asked for again";
    testsupport::runTask(f.model->loadMoreMembers());
    // The second call asked for the same page again, which shows that the failure did not use up
    // the cursor.
    EXPECT_EQ(secondPages, 2);
    ASSERT_EQ(f.model->state().members.items.size(), 5);
    EXPECT_FALSE(f.model->state().members.hasMore);

    // Loaded on, the rows are the list's own: a reload of the first page leaves them.
    const int before = f.count(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/7/members"));
    // Putting the first page in place of the rows would lose user 13, who came with the second.
    // The unchanged request count shows that the members are not even asked for.
    f.model->reload();
    testsupport::runUntilSettled();
    EXPECT_EQ(f.count(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/7/members")), before);
    EXPECT_EQ(f.model->state().members.items.size(), 5);
}

TEST(ChatGroupManagementListsTest, ApprovingRemovesTheApplicationAtOnceAndReloadsTheGroup)
{
    ListsFixture f;
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/chat-groups/7/join-applications/501/decisions"),
        FakeResponse::envelope(Json { { "status", "approved" } }));
    f.open();
    ASSERT_EQ(f.model->state().applications.items.size(), 2);
    // The choice falls on application 501, the one id with a decision handler, and 502 has to stay
    // behind.
    testsupport::runTask(
        f.model->decideApplication(f.model->state().applications.items.first(), QStringLiteral("approve")));
    ASSERT_EQ(f.model->state().applications.items.size(), 1);
    EXPECT_EQ(f.model->state().applications.items.first().id, 502);
    EXPECT_EQ(f.toasts.last(), QStringLiteral("已通过申请"));
    // A success whose words the toast kit would take for a warning.
    EXPECT_EQ(f.toastKinds.last(), ToastKind::success);
    EXPECT_EQ(f.detailReloads, 1);
    const auto decisions
        = f.sent(QStringLiteral("POST"), QStringLiteral("/api/v1/chat-groups/7/join-applications/501/decisions"));
    ASSERT_EQ(decisions.size(), 1);
    EXPECT_EQ(decisions.first().json->value("decision", ""), "approve");
    // 36 characters is the length of a UUID written with hyphens and without braces.
    EXPECT_EQ(decisions.first().header("Idempotency-Key").size(), 36);
}

TEST(ChatGroupManagementListsTest, MutingSendsTheEndOfTheNext24HoursAndUnmutingSendsNone)
{
    ListsFixture f;
    f.server.on(QStringLiteral("PATCH"), QStringLiteral("/api/v1/chat-groups/7/members/11"),
        [&](const RecordedRequest &request) {
            Json row = memberRow(11, "小满", "member", 2);
            // Sends back the time from the request, so the mute that shows up in the state
            // afterwards is the one the model asked for.
            row["mute_until"] = request.json->at("mute_until");
            return FakeResponse::envelope(row);
        });
    f.open();
    // The fake clock stands still unless advanced, so the expected end can be compared exactly as
    // this time plus 24 hours.
    const Instant now = f.screenClock.now();
    testsupport::runTask(f.model->runMenuChoice(f.member(11), QStringLiteral("mute"), f.model->sessionIdentity()));
    const auto patches = f.sent(QStringLiteral("PATCH"), QStringLiteral("/api/v1/chat-groups/7/members/11"));
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(QString::fromStdString(patches.first().json->at("mute_until").get<std::string>()),
        (now + std::chrono::hours(24)).toIsoUtc());
    EXPECT_EQ(f.toasts.last(), QStringLiteral("已禁言 24 小时"));
    EXPECT_EQ(f.toastKinds.last(), ToastKind::success);
    EXPECT_TRUE(f.member(11).muteUntil.has_value());
    // The condition names the row as it was listed before the change, so the server can refuse an
    // edit based on outdated data.
    EXPECT_EQ(patches.first().header("If-Match"), QByteArrayLiteral("\"1\""));

    // The fake clock lies in the future of the system one: the mute shows now.
    ChatGroupMember muted = f.member(11);
    // With an end one hour ahead of the system clock this member counts as muted, and the same
    // "mute" choice now lifts the mute.
    muted.muteUntil = Instant::fromDateTime(QDateTime::currentDateTimeUtc().addSecs(3600));
    testsupport::runTask(f.model->runMenuChoice(muted, QStringLiteral("mute"), f.model->sessionIdentity()));
    // The field has to be present and null. If it were left out, at() would throw instead of
    // passing as "no mute".
    EXPECT_TRUE(f.sent(QStringLiteral("PATCH"), QStringLiteral("/api/v1/chat-groups/7/members/11"))
                    .last()
                    .json->at("mute_until")
                    .is_null());
    EXPECT_EQ(f.toasts.last(), QStringLiteral("已解除禁言"));
}

TEST(ChatGroupManagementListsTest, ARemovalWhoseOutcomeIsUnknownStillRefreshesTheGroup)
{
    ListsFixture f;
    f.open();
    auto coordinator = f.container.read(chatGroupMembershipRefreshProvider.notifier());
    // A 502 from a gateway does not say whether the removal went through, so the group has to be
    // loaded again to find out.
    f.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat-groups/7/members/12"),
        FakeResponse::raw(502, QByteArrayLiteral("bad gateway")));
    testsupport::runTask(f.model->runMenuChoice(f.member(12), QStringLiteral("remove"), f.model->sessionIdentity()));
    ASSERT_FALSE(f.toasts.isEmpty());
    // The refresh is seen as a generation above 0 for group 7. It may come after the menu choice
    // has finished, hence the wait.
    testsupport::runUntil(
        [&] { return ChatGroupMembershipRefreshCoordinator::generation(coordinator->state(), 7) > 0; });
    // The member must not stay marked as busy after the failure, or the row could not be acted on
    // again.
    EXPECT_TRUE(f.model->state().pendingMemberIds.isEmpty());
    // The member stays listed: the removal was not confirmed.
    EXPECT_EQ(f.member(12).userId, 12);

    // A choice made under another session identity is dropped.
    SessionIdentity other = f.model->sessionIdentity();
    // One generation further makes it another session for the same model. The confirmation hook
    // would agree, so the missing DELETE is due to the identity alone.
    other.generation += 1;
    testsupport::runTask(f.model->runMenuChoice(f.member(11), QStringLiteral("remove"), other));
    EXPECT_EQ(f.count(QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat-groups/7/members/11")), 0);
}

} // namespace
