/*
 * Covers how a group page learns who its senders are, who has read a message and whose profile an
 * avatar opens. Senders are looked up in batches through page->profiles(), which remembers
 * answers, failures and ids in flight; read receipts go through page->receipts(), which hands the
 * dialog a set of callbacks; an avatar tap ends in a pushed route or a toast. Most tests start
 * from LoadedGroupPage, a group page that has finished loading, and then replace one fake answer.
 * Answers replaced after construction affect later requests only, so each test sets them before
 * the call it examines.
 */
#include "viewmodels/messages/conversation_group_fixture.h"

#include "models/im/im_client_exception.h"
#include "providers/provider_container.h"
#include "stores/groups/group_access_providers.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/group_read_state.h"

#include <gtest/gtest.h>

namespace {

using namespace conversationgrouptest;

// Gives every message its own sender, im-u0, im-u1 and so on, so the number of messages equals the
// number of ids to look up.
QList<ImMessage> messagesFromSenders(int senders)
{
    QList<ImMessage> messages;
    for (int i = 0; i < senders; ++i)
        messages << groupMessage(QStringLiteral("g-%1").arg(i), i, QStringLiteral("im-u%1").arg(i));
    return messages;
}

// The steps in the constructor depend on their order: the messages must be in place and the guards
// ready before the group opens, and waitLoaded returns only when the page can be queried.
struct LoadedGroupPage : GroupPageFixture {
    explicit LoadedGroupPage(QList<ImMessage> shown = {})
    {
        latest = std::move(shown);
        signInAndMarkGuardsReady();
        openGroup();
        waitLoaded();
    }

    // Runs one lookup to its end, so a test can compare request counts right after it. With force
    // set, ids that are already resolved or given up are asked again.
    void resolve(const QList<ImMessage> &messages, bool force = false)
    {
        testsupport::runTask(page->profiles().resolveGroupProfiles(messages, std::nullopt, force));
    }
};

TEST(ConversationGroupProfilesTest, NewSendersAreAskedFiftyAtATimeAndOnlyOnce)
{
    LoadedGroupPage f;
    QList<ImMessage> messages = messagesFromSenders(120);
    // Three extras that must not add an id: a system notice, a blank sender and " im-u3 ", which
    // trims to a sender already in the list.
    ImMessage notice = groupMessage(QStringLiteral("sys"), 200, QStringLiteral("im-system"));
    notice.kind = ImMessageKind::System;
    messages << notice << groupMessage(QStringLiteral("blank"), 201, QStringLiteral("  "))
             << groupMessage(QStringLiteral("again"), 202, QStringLiteral(" im-u3 "));
    f.resolve(messages);
    // 120 distinct ids at 50 a request make batches of 50, 50 and 20, in the order of the
    // messages.
    ASSERT_EQ(f.profileRequests.size(), 3);
    EXPECT_EQ(f.profileRequests[0].size(), 50);
    EXPECT_EQ(f.profileRequests[1].size(), 50);
    EXPECT_EQ(f.profileRequests[2].size(), 20);
    EXPECT_EQ(f.profileRequests[0].first(), QStringLiteral("im-u0"));
    EXPECT_EQ(f.page->profiles().state().groupProfiles.size(), 120);
    EXPECT_EQ(f.page->profiles().state().groupProfiles.value(QStringLiteral("im-u7")).displayName,
        QStringLiteral("成员 im-u7"));

    f.resolve(messages);
    EXPECT_EQ(f.profileRequests.size(), 3) << "resolved ids are not asked again";
}

TEST(ConversationGroupProfilesTest, ASenderIsGivenUpAfterThreeFailuresUntilAForcedRefreshFindsIt)
{
    LoadedGroupPage f;
    // The answer lambda holds this flag by reference, so flipping it later changes the reply
    // without installing a new one.
    bool answer = false;
    f.profiles = [&answer](const QStringList &ids) {
        // A successful reply that lacks the asked id counts as a failure for that id, just as an
        // error would.
        if (!answer)
            return testsupport::FakeResponse::envelope(Json { { "profiles", Json::array() } });
        return testsupport::FakeResponse::envelope(
            Json { { "profiles", Json::array({ profileJson(ids.first(), QStringLiteral("阿青")) }) } });
    };
    const QList<ImMessage> messages { groupMessage(QStringLiteral("g-1"), 1, QStringLiteral("im-x")) };
    for (int i = 0; i < 5; ++i)
        f.resolve(messages);
    // Five attempts reach the server three times. Once the count stands at 3, the fourth and fifth
    // call skip the sender.
    EXPECT_EQ(f.profileRequests.size(), 3);
    EXPECT_EQ(f.page->profiles().state().profileFailureCounts.value(QStringLiteral("im-x")), 3);

    answer = true;
    f.resolve(messages, true);
    // Force goes past the limit, and finding the profile removes the failure count as well, so the
    // sender does not stay given up.
    EXPECT_EQ(f.profileRequests.size(), 4);
    EXPECT_EQ(
        f.page->profiles().state().groupProfiles.value(QStringLiteral("im-x")).displayName, QStringLiteral("阿青"));
    EXPECT_FALSE(f.page->profiles().state().profileFailureCounts.contains(QStringLiteral("im-x")));
}

TEST(ConversationGroupProfilesTest, AnswersMergeByVersionAndAFailedForcedRefreshDropsStaleNames)
{
    LoadedGroupPage f;
    // Counts the requests, because each of the three lookups gets a different reply: first
    // profile, mixed profile, server error.
    int round = 0;
    f.profiles = [&round](const QStringList &ids) {
        ++round;
        if (round == 3)
            return testsupport::FakeResponse::json(500, Json { { "code", 50000 }, { "message", "x" } });
        // The second answer is older for the name but newer for the role.
        const Json profile = round == 1 ? profileJson(ids.first(), QStringLiteral("旧名"), 5, "member", 1)
                                        : profileJson(ids.first(), QStringLiteral("更旧的名"), 4, "admin", 2);
        return testsupport::FakeResponse::envelope(Json { { "profiles", Json::array({ profile }) } });
    };
    const QList<ImMessage> messages { groupMessage(QStringLiteral("g-1"), 1, QStringLiteral("im-y")) };
    f.resolve(messages);
    f.resolve(messages, true);
    // Each half is merged by its own version. The name stays because 4 is older than 5, and the
    // role changes because 2 is newer than 1, so the result carries versions 5 and 2, a pair that
    // neither answer held.
    const GroupMessageUserProfile merged = f.page->profiles().state().groupProfiles.value(QStringLiteral("im-y"));
    EXPECT_EQ(merged.displayName, QStringLiteral("旧名"));
    EXPECT_EQ(merged.role, GroupMessageRole::admin);
    EXPECT_EQ(merged.profileVersion, 5);
    EXPECT_EQ(merged.membershipVersion, 2);

    // The third round returns 500. After a forced refresh fails, the old profile is removed
    // instead of being shown as if it were confirmed.
    f.resolve(messages, true);
    EXPECT_FALSE(f.page->profiles().state().groupProfiles.contains(QStringLiteral("im-y")));
    EXPECT_TRUE(f.toasts.isEmpty()) << "lookups never show a message";
}

TEST(ConversationGroupProfilesTest, AnAnswerForAnEarlierAccountChangesNothing)
{
    LoadedGroupPage f;
    // The delay of 300 keeps the answer on its way while the account changes below.
    f.profiles = [](const QStringList &ids) {
        return testsupport::FakeResponse::envelope(
                   Json { { "profiles", Json::array({ profileJson(ids.first(), QStringLiteral("甲")) }) } })
            .withDelay(300);
    };
    auto resolving
        = f.page->profiles().resolveGroupProfiles({ groupMessage(QStringLiteral("g-1"), 1, QStringLiteral("im-z")) });
    // The request has to be out before the switch; otherwise the test would cover a lookup that
    // never started under the first account.
    runUntil([&f] { return f.profileRequests.size() == 1; });
    f.signIn(QStringLiteral("2"));
    testsupport::runTask(std::move(resolving));
    EXPECT_TRUE(f.page->profiles().state().groupProfiles.isEmpty());
    // The id must leave the pending set although its answer was thrown away.
    EXPECT_FALSE(f.page->profiles().state().pendingProfileIds.contains(QStringLiteral("im-z")));
}

TEST(ConversationGroupProfilesTest, AReceivedGroupMessageResolvesItsSender)
{
    LoadedGroupPage f;
    f.receive(groupMessage(QStringLiteral("g-9"), 9, QStringLiteral("im-new")));
    runUntil([&f] { return f.page->profiles().state().groupProfiles.contains(QStringLiteral("im-new")); });
    // Comparing the whole list also shows that the sender was asked exactly once and nobody else
    // was.
    EXPECT_EQ(f.profileRequests, QList<QStringList> { QStringList { QStringLiteral("im-new") } });
}

// Meets both conditions for the read-members dialog: the message is the viewer's own and asked for
// a receipt. Tests clear one flag at a time from here.
ImMessage ownReceiptMessage(const QString &id)
{
    ImMessage message = groupMessage(id, 5, QStringLiteral("im-1"), true);
    message.needsReadReceipt = true;
    return message;
}

TEST(ConversationGroupReadMembersTest, OpensOnceOnlyForOwnGroupMessagesThatAskForReceipts)
{
    const ImMessage own = ownReceiptMessage(QStringLiteral("g-own"));
    LoadedGroupPage f({ own });
    QStringList opened;
    QObject::connect(f.page.get(), &ConversationPageState::groupReadMembersRequested, f.page.get(),
        [&opened](const ImMessage &message) { opened << message.id; });

    // Each copy breaks a single condition, so a dialog that opened would point to the check that
    // failed.
    ImMessage others = own;
    others.isMine = false;
    ImMessage withoutReceipt = own;
    withoutReceipt.needsReadReceipt = false;
    f.page->receipts().showGroupReadMembers(others);
    f.page->receipts().showGroupReadMembers(withoutReceipt);
    EXPECT_TRUE(opened.isEmpty());

    f.page->receipts().showGroupReadMembers(own);
    f.page->receipts().showGroupReadMembers(own);
    // Two calls give one request, because the dialog counts as open until readMembersClosed is
    // called.
    EXPECT_EQ(opened, QStringList { QStringLiteral("g-own") });
    f.page->receipts().readMembersClosed();
    f.page->receipts().showGroupReadMembers(own);
    EXPECT_EQ(opened.size(), 2);

    // The same flags on a one-to-one page open nothing, so the kind of conversation is a condition
    // of its own.
    ConversationPageFixture c2c;
    c2c.signInAndMarkGuardsReady();
    c2c.open();
    c2c.waitLoaded();
    int c2cOpened = 0;
    QObject::connect(c2c.page.get(), &ConversationPageState::groupReadMembersRequested, c2c.page.get(),
        [&c2cOpened](const ImMessage &) { ++c2cOpened; });
    ImMessage c2cMessage = pageMessage(QStringLiteral("m-own"), 1, true);
    c2cMessage.needsReadReceipt = true;
    c2c.page->receipts().showGroupReadMembers(c2cMessage);
    EXPECT_EQ(c2cOpened, 0);
}

TEST(ConversationGroupReadMembersTest, TheDialogSourcesLoadPagesRefreshCountsAndStopForARecalledMessage)
{
    const ImMessage own = ownReceiptMessage(QStringLiteral("g-own"));
    LoadedGroupPage f({ own });
    f.page->receipts().showGroupReadMembers(own);
    // The sources are the dialog's only link back to the page: loadPage fetches members,
    // refreshCounts updates the numbers, and isActive tells whether the dialog still has a valid
    // message behind it.
    const GroupReadMembersController::Sources sources = f.page->receipts().readMembersSources(own);

    // The message and cursor come by value, so the coroutine owns them for as long as it runs. The
    // read flag picks the name, which shows below that loadPage(true) asks for readers.
    f.client->onLoadGroupReadMembers = [](ImMessage message, QString cursor, bool read)
        -> QCoro::Task<ImGroupReadMemberPage> {
        ImGroupReadMemberPage page;
        page.members << ImGroupReadMember { message.id + cursor, read ? QStringLiteral("读了") : QStringLiteral("没读"), {} };
        page.isFinished = true;
        co_return page;
    };
    const ImGroupReadMemberPage page = testsupport::runTask(sources.loadPage(true, QString()));
    EXPECT_EQ(page.members.first().displayName, QStringLiteral("读了"));

    // None of these three may count: the first belongs to another group, the second to another
    // message, and the third has the right ids but a negative number.
    QList<ImGroupReadReceipt> answer { { QStringLiteral("@TGS#2"), QStringLiteral("g-own"), 3, 1 },
        { kImGroup, QStringLiteral("g-other"), 3, 1 }, { kImGroup, QStringLiteral("g-own"), -1, 4 } };
    // Captured by reference so that the valid receipt appended further down reaches this same
    // handler.
    f.client->onLoadGroupReadReceipts = [&answer](QStringList) -> QCoro::Task<QList<ImGroupReadReceipt>> {
        co_return answer;
    };
    try {
        testsupport::runTask(sources.refreshCounts());
        // Reached only if refreshCounts returns normally, which would mean an unusable answer
        // passed for a refresh.
        ADD_FAILURE() << "receipts of other messages count for nothing";
    } catch (const ImClientException &failure) {
        EXPECT_EQ(failure.message(), ConversationPageTexts::kReadCountsInvalid);
    }
    // The three bad receipts stay in the list, so this also shows that they are skipped and do not
    // spoil a valid one beside them.
    answer << ImGroupReadReceipt { kImGroup, QStringLiteral("g-own"), 4, 2 };
    testsupport::runTask(sources.refreshCounts());
    EXPECT_EQ(f.page->receipts().groupReadState().state().value(QStringLiteral("g-own")).readCount, 4);

    EXPECT_TRUE(sources.isActive());
    f.page->recall().confirmMessageRecalled(QStringLiteral("g-own"));
    // A recall turns off sources that were handed out earlier, so isActive looks at the page's
    // present state.
    EXPECT_FALSE(sources.isActive());
}

TEST(ConversationGroupReadMembersTest, CountsAreNotRefreshedOnceTheGroupIsGone)
{
    const ImMessage own = ownReceiptMessage(QStringLiteral("g-own"));
    LoadedGroupPage f({ own });
    f.page->receipts().showGroupReadMembers(own);
    // Taken while the group is still accessible. Ending it afterwards checks that the callbacks
    // test access when called, not when created.
    const GroupReadMembersController::Sources sources = f.page->receipts().readMembersSources(own);
    f.container->read(groupAccessProvider.notifier())->end(kImGroup, false);
    EXPECT_FALSE(sources.isActive());
    try {
        testsupport::runTask(sources.refreshCounts());
        ADD_FAILURE() << "an ended group refreshes nothing";
    } catch (const ImClientException &failure) {
        EXPECT_EQ(failure.message(), ConversationPageTexts::kReadCountsUnavailable);
    }
    // The refusal comes before the client is asked, so the error is the page's own and not a
    // failed request.
    EXPECT_EQ(f.client->callCount(QStringLiteral("loadGroupReadReceipts")), 0);
}

TEST(ConversationGroupReadMembersTest, LiveGroupReceiptsReachTheReadState)
{
    LoadedGroupPage f({ ownReceiptMessage(QStringLiteral("g-own")) });
    f.client->emitEvent(ImGroupReadReceipt { kImGroup, QStringLiteral("g-own"), 2, 5 });
    // A receipt for a different group arrives on the same event stream and must not enter this
    // page's read state.
    f.client->emitEvent(ImGroupReadReceipt { QStringLiteral("@TGS#2"), QStringLiteral("g-x"), 9, 0 });
    const auto receipts = f.page->receipts().groupReadState().state();
    EXPECT_EQ(receipts.value(QStringLiteral("g-own")).readCount, 2);
    EXPECT_FALSE(receipts.contains(QStringLiteral("g-x")));
}

} // namespace

namespace {

using namespace conversationgrouptest;

TEST(ConversationMessageProfileTest, MyAvatarOpensMyProfileFromTheChatWithoutARequest)
{
    LoadedGroupPage f;
    testsupport::runTask(
        f.page->profiles().openMessageProfile(groupMessage(QStringLiteral("g-1"), 1, QStringLiteral("im-1"), true)));
    EXPECT_EQ(f.pushed, QStringList { QStringLiteral("/users/1/profile?from=chat") });
    // The viewer's own id is known from the session, so neither friends nor group members are
    // searched.
    EXPECT_EQ(f.net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/friends")), 0);
    EXPECT_EQ(f.net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42/mention-candidates")), 0);
    EXPECT_FALSE(f.page->profiles().state().openingProfile);
}

TEST(ConversationMessageProfileTest, ASecondTapWhileTheFirstLooksUpDoesNothing)
{
    LoadedGroupPage f;
    // The delay of 200 keeps the first lookup open long enough for the second tap to fall inside
    // it.
    f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42/mention-candidates"),
        [](const testsupport::RecordedRequest &) {
            return testsupport::FakeResponse::envelope(
                Json { { "items", Json::array({ Json { { "user_id", 77 }, { "im_user_id", "im-77" } } }) },
                    { "next_cursor", nullptr }, { "has_more", false } })
                .withDelay(200);
        });
    const ImMessage message = groupMessage(QStringLiteral("g-1"), 1, QStringLiteral("im-77"));
    // A QCoro task begins running as soon as it is called, so the first lookup is already under
    // way when the second tap comes.
    auto first = f.page->profiles().openMessageProfile(message);
    testsupport::runTask(f.page->profiles().openMessageProfile(message));
    testsupport::runTask(std::move(first));
    // The candidate list maps the chat id im-77 to user 77, and the route uses the user id. One
    // push and one request show that the second tap was dropped, not queued.
    EXPECT_EQ(f.pushed, QStringList { QStringLiteral("/users/77/profile?from=chat") });
    EXPECT_EQ(f.net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42/mention-candidates")), 1);
}

TEST(ConversationMessageProfileTest, SaysWhyWhenNobodyIsFoundOrALookupFailsAndNothingWhenCovered)
{
    const QString membersPath = QStringLiteral("/api/v1/chat-groups/42/mention-candidates");
    const Json emptyPage { { "items", Json::array() }, { "next_cursor", nullptr }, { "has_more", false } };
    LoadedGroupPage f;
    // Members and friends both answer with an empty last page, so the search ends without a match
    // and not with an error, which has its own text.
    f.net.server.on(QStringLiteral("GET"), membersPath, testsupport::always(testsupport::FakeResponse::envelope(emptyPage)));
    f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/friends"),
        testsupport::always(testsupport::FakeResponse::envelope(emptyPage)));
    const ImMessage message = groupMessage(QStringLiteral("g-1"), 1, QStringLiteral("im-stranger"));
    testsupport::runTask(f.page->profiles().openMessageProfile(message));
    EXPECT_EQ(f.toasts, QStringList { ConversationPageTexts::kProfileUnavailable });

    // Now the lookup itself fails. The toast must differ from the one for a person who was not
    // found.
    f.net.server.on(QStringLiteral("GET"), membersPath,
        testsupport::always(testsupport::FakeResponse::json(500, Json { { "code", 50000 }, { "message", "x" } })));
    testsupport::runTask(f.page->profiles().openMessageProfile(message));
    EXPECT_EQ(f.toasts.last(), ConversationPageTexts::kProfileLoadFailed);

    // A page covered by another must neither push a route nor show a toast over it, so the tap
    // stops before any request. The toast count stays at the two from above.
    f.page->setRouteCurrent(false);
    const int requests = f.net.server.requestCount(QStringLiteral("GET"), membersPath);
    testsupport::runTask(f.page->profiles().openMessageProfile(message));
    EXPECT_EQ(f.net.server.requestCount(QStringLiteral("GET"), membersPath), requests) << "a covered page looks nothing up";
    EXPECT_EQ(f.toasts.size(), 2);
    EXPECT_TRUE(f.pushed.isEmpty());
}

} // namespace
