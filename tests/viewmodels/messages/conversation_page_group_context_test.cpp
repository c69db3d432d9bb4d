/*
 * Pins down when a group conversation page accepts the group behind it and what follows from that:
 * the viewer's role, the pin right, the way into the settings and the redraw when a mute ends.
 * Each test sets up a GroupPageFixture, signs in, opens the group and waits for the load, then
 * reads the outcome through page->group(), the toasts and the number of detail requests. The
 * detail has to be in place before openGroup, since the load asks for it. Time moves through the
 * fixture's clock, so expiry is stepped with advance. Work a test starts is finished with runTask,
 * while work the page starts by itself is waited for with runUntil.
 */
#include "viewmodels/messages/conversation_group_fixture.h"

#include "providers/provider_container.h"
#include "stores/groups/group_access_providers.h"
#include "stores/groups/group_override_providers.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <gtest/gtest.h>

namespace {

using namespace conversationgrouptest;

TEST(ConversationGroupContextTest, VerifiesBothIdsTheGroupAndTheMembershipBeforeTrustingTheGroup)
{
    // A row names just the detail field that departs from the defaults of GroupDetailFields, so
    // each failure has one cause. The last row keeps the whole default detail and fails through
    // its missing chat group id alone.
    struct Case {
        const char *name;
        GroupDetailFields detail;
        std::optional<qint64> chatGroupId;
        QString expectedError; // empty: verified
        bool accessEnded;
    };
    // The accessEnded column tells two kinds of refusal apart. A membership that is over, a
    // disabled group and a dissolved one give the page an access end, while a wrong id, a missing
    // id or canEnter being false show an error and leave groupAccessEnd() null.
    const Case cases[] = {
        { "active member with a padded chat id", { .providerGroupId = "  @TGS#1 " }, kChatGroupId, QString(), false },
        { "detail of another group", { .id = 43 }, kChatGroupId, ConversationPageTexts::kGroupUnavailable, false },
        { "not a member any more", { .membership = "left" }, kChatGroupId, ConversationPageTexts::kGroupLeft, true },
        { "inactive group", { .status = "disabled" }, kChatGroupId, ConversationPageTexts::kGroupLeft, true },
        { "dissolved group", { .status = "dissolved" }, kChatGroupId, ConversationPageTexts::kGroupDissolved, true },
        { "active member who may not enter", { .canEnter = false }, kChatGroupId,
            ConversationPageTexts::kGroupUnavailable, false },
        { "no chat group id", {}, std::nullopt, ConversationPageTexts::kGroupEntryIncomplete, false },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        GroupPageFixture f;
        f.detail = groupDetail(row.detail);
        f.signInAndMarkGuardsReady();
        f.openGroup(row.chatGroupId);
        f.waitLoaded();
        EXPECT_EQ(f.errorText(), row.expectedError);
        EXPECT_EQ(f.page->context().groupAccessEnd() != nullptr, row.accessEnded);
        const auto titles = f.container->read(chatGroupTitleOverridesProvider);
        if (row.expectedError.isEmpty()) {
            // ASSERT leaves the whole test and not just this row, which keeps a missing detail
            // from being read further on.
            ASSERT_TRUE(f.page->group().state().groupDetail.has_value());
            // The detail carried "  @TGS#1 " and the title is found under the trimmed id, so
            // padding neither fails the comparison nor ends up in the key.
            EXPECT_EQ(titles.value(QStringLiteral("provider:@TGS#1")), QStringLiteral("周末读书会"));
        } else {
            // A refused detail must not stay in the state, because the role and the pin right are
            // read from there.
            EXPECT_FALSE(f.page->group().state().groupDetail.has_value());
            EXPECT_TRUE(titles.isEmpty()) << "an unverified group names nothing";
        }
    }
}

TEST(ConversationGroupContextTest, TheViewersRoleGivesThePinRightOnlyInAnActiveGroup)
{
    struct Case {
        const char *role;
        std::optional<GroupMessageRole> expectedRole;
        bool canManagePins;
    };
    // Role text outside the known three yields no role at all. "moderator" is not lowered to
    // member, and without a role there is no pin right.
    const Case cases[] = {
        { "owner", GroupMessageRole::owner, true },
        { "admin", GroupMessageRole::admin, true },
        { "member", GroupMessageRole::member, false },
        { "moderator", std::nullopt, false },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.role);
        GroupPageFixture f;
        f.detail = groupDetail({ .role = row.role });
        f.signInAndMarkGuardsReady();
        f.openGroup();
        f.waitLoaded();
        EXPECT_EQ(f.page->group().viewerGroupRole(), row.expectedRole);
        EXPECT_EQ(f.page->group().viewerCanManageMessagePins(), row.canManagePins);
        // A group found inactive on a later look takes the right away whatever the role.
        f.page->group().update(
            [](ConversationGroupContextState &fields) { fields.groupDetail->status = QStringLiteral("dissolved"); });
        // For owner and admin this turns from true to false with no new request, so the right is
        // worked out from the current status at each call and not kept from the load. The other
        // two rows had no right to lose.
        EXPECT_FALSE(f.page->group().viewerCanManageMessagePins());
    }
}

TEST(ConversationGroupContextTest, AJustCreatedGroupOpensWithoutADetailRequestAndItsCreatorIsOwnerForTwoMinutes)
{
    GroupPageFixture f;
    f.signInAndMarkGuardsReady();
    // Read after signing in, because the receipt has to carry the generation of the session that
    // is running when the group opens.
    const SessionState session = f.container->read(sessionStoreProvider);
    // The padded user id " 1 " still has to match the signed-in user "1", so the receipt is
    // compared by trimmed id.
    CreatedGroupConversationReceipt receipt { QStringLiteral(" 1 "), kChatGroupId, session.generation, kImGroup,
        f.clock.now() };
    f.latest = { groupMessage(QStringLiteral("g-1"), 1, QStringLiteral("im-1"), true) };
    f.openGroup(kChatGroupId, receipt);
    f.waitLoaded();
    EXPECT_EQ(f.errorText(), QString());
    // The receipt stands in for the detail: no request went out, yet the page shows no error and
    // the viewer counts as owner in the lines below.
    EXPECT_EQ(f.detailRequests(), 0);
    EXPECT_EQ(f.page->group().viewerGroupRole(), GroupMessageRole::owner);
    EXPECT_TRUE(f.page->group().viewerCanManageMessagePins());

    // The recheck after a failed send always asks.
    const ConversationGroupContext forced = testsupport::runTask(f.page->group().loadGroupContext(true));
    EXPECT_TRUE(forced.detail.has_value());
    EXPECT_EQ(f.detailRequests(), 1);

    // Past the two minutes the page looks at the detail itself (the next test), and every load asks.
    f.clock.advance(121s);
    EXPECT_FALSE(f.page->group().hasFreshCreatedGroupReceipt(kChatGroupId));
    // The page's own look has to finish first, or its request might be missing from the count
    // below.
    runUntil([&] { return f.page->group().state().groupDetail.has_value(); });
    const ConversationGroupContext later = testsupport::runTask(f.page->group().loadGroupContext());
    EXPECT_TRUE(later.detail.has_value());
    // One request from the forced load, one from the page's own look after expiry and one from the
    // unforced load, which no longer has a fresh receipt to rely on.
    EXPECT_EQ(f.detailRequests(), 3);
}

// The receipt's trust ends after two minutes; the creator stays owner, with the pin right, from the group's
// detail fetched then, without a visit to the group settings.
TEST(ConversationGroupContextTest, AJustCreatedGroupKeepsItsCreatorsRoleOnceTheReceiptEnds)
{
    GroupPageFixture f;
    // The role is set to owner here because after expiry it comes from this detail and no longer
    // from the receipt.
    f.detail = groupDetail({ .role = "owner" });
    f.signInAndMarkGuardsReady();
    const SessionState session = f.container->read(sessionStoreProvider);
    const CreatedGroupConversationReceipt receipt { QStringLiteral("1"), kChatGroupId, session.generation, kImGroup,
        f.clock.now() };
    f.latest = { groupMessage(QStringLiteral("g-1"), 1, QStringLiteral("im-1"), true) };
    f.openGroup(kChatGroupId, receipt);
    f.waitLoaded();
    EXPECT_EQ(f.detailRequests(), 0);
    // Opening on a receipt arms the later check. Without it the creator's role would lapse with
    // the receipt, since no detail was loaded.
    EXPECT_TRUE(f.page->group().createdGroupCheckArmed());

    f.clock.advance(119s);
    // Lets a request that started too early reach the server, so that the zero below means
    // something.
    testsupport::drainEvents();
    EXPECT_EQ(f.detailRequests(), 0) << "trusted as long as the receipt lasts";
    // 119 s and 2 s make 121 s, just past the receipt's last valid second.
    f.clock.advance(2s);
    runUntil([&] { return f.page->group().state().groupDetail.has_value(); });
    ASSERT_TRUE(f.page->group().state().groupDetail.has_value());
    EXPECT_EQ(f.detailRequests(), 1);
    EXPECT_FALSE(f.page->group().hasFreshCreatedGroupReceipt(kChatGroupId));
    EXPECT_EQ(f.page->group().viewerGroupRole(), GroupMessageRole::owner);
    EXPECT_TRUE(f.page->group().viewerCanManageMessagePins());
    EXPECT_EQ(f.toasts, QStringList()) << "the look is quiet";
}

TEST(ConversationGroupContextTest, ACreatedGroupReceiptOfAnotherUserGroupOrSessionIsNotTrusted)
{
    GroupPageFixture f;
    f.signInAndMarkGuardsReady();
    const qint64 generation = f.container->read(sessionStoreProvider).generation;
    const Instant now = f.clock.now();
    const CreatedGroupConversationReceipt fresh { QStringLiteral("1"), kChatGroupId, generation, kImGroup, now };
    // The age may run from 0 to 120 seconds with both ends included: 120 matches, 121 does not,
    // and neither does an age of -1.
    EXPECT_TRUE(fresh.matches(generation, QStringLiteral("1"), kChatGroupId, kImGroup, now + 120s));
    EXPECT_FALSE(fresh.matches(generation, QStringLiteral("1"), kChatGroupId, kImGroup, now + 121s));
    EXPECT_FALSE(fresh.matches(generation, QStringLiteral("1"), kChatGroupId, kImGroup, now - 1s)) << "from the future";
    // From here on one value at a time differs from the receipt: user, session generation, chat
    // group, then the group's id at the chat service. A single mismatch is enough to refuse it.
    EXPECT_FALSE(fresh.matches(generation, QStringLiteral("2"), kChatGroupId, kImGroup, now));
    EXPECT_FALSE(fresh.matches(generation + 1, QStringLiteral("1"), kChatGroupId, kImGroup, now));
    EXPECT_FALSE(fresh.matches(generation, QStringLiteral("1"), 43, kImGroup, now));
    EXPECT_FALSE(fresh.matches(generation, QStringLiteral("1"), kChatGroupId, QStringLiteral("@TGS#2"), now));
    // Both sides hold the same blank id, so plain equality would accept it. A blank user has to be
    // refused on its own account.
    CreatedGroupConversationReceipt blank = fresh;
    blank.userId = QStringLiteral("  ");
    EXPECT_FALSE(blank.matches(generation, QStringLiteral("  "), kChatGroupId, kImGroup, now));
}

TEST(ConversationGroupContextTest, AMuteEndingLaterArmsARedrawJustAfterItAndSettingsRearmIt)
{
    GroupPageFixture f;
    f.signInAndMarkGuardsReady();
    // The end of the mute is taken from the fixture's clock, 30 seconds ahead, so the advances
    // below reach it exactly.
    f.detail = groupDetail({ .muteUntil = f.clock.now() + 30s });
    f.openGroup();
    f.waitLoaded();
    ASSERT_TRUE(f.page->group().muteExpiryArmed());
    QSignalSpy redraws(f.page.get(), &ConversationPageState::changed);

    f.clock.advance(20s);
    // Back from the settings with the same mute: armed again from now, 10.1 s ahead.
    f.pushResult = false;
    // A push result of false means the membership still stands, so the page fetches the detail
    // again, the second request, and arms the timer from the new answer.
    testsupport::runTask(f.page->group().openGroupSettings());
    EXPECT_EQ(f.pushed, QStringList { QStringLiteral("/chat-groups/42/settings") });
    EXPECT_EQ(f.detailRequests(), 2);
    // Signals from the refresh itself are dropped, which leaves the count to the timer alone.
    redraws.clear();
    f.clock.advance(10s);
    // Now 30 s in, exactly at the end of the mute, and the timer still waits. The extra 100 ms
    // make the redraw land after the mute is over.
    EXPECT_TRUE(f.page->group().muteExpiryArmed());
    EXPECT_EQ(redraws.count(), 0);
    f.clock.advance(100ms);
    EXPECT_FALSE(f.page->group().muteExpiryArmed());
    EXPECT_EQ(redraws.count(), 1);

    // A mute in the past arms nothing.
    f.page->group().scheduleMuteExpiry(ChatGroupDetail::fromJson(groupDetail({ .muteUntil = f.clock.now() - 1s })));
    EXPECT_FALSE(f.page->group().muteExpiryArmed());
}

TEST(ConversationGroupContextTest, SettingsThatEndedTheMembershipLeaveTheConversation)
{
    for (const bool canPop : { true, false }) {
        SCOPED_TRACE(canPop ? "popped" : "no page below");
        GroupPageFixture f;
        f.signInAndMarkGuardsReady();
        f.openGroup();
        f.waitLoaded();
        // The settings page reports true when the membership ended while it was open.
        f.pushResult = true;
        f.canPop = canPop;
        testsupport::runTask(f.page->group().openGroupSettings());
        // The pop is tried in both rows. Only when there is no page below does the conversation go
        // to /messages instead, so the viewer is not left in a group they are no longer in.
        EXPECT_EQ(f.pops, 1);
        EXPECT_EQ(f.wentTo, canPop ? QStringList() : QStringList { QStringLiteral("/messages") });
        EXPECT_EQ(f.detailRequests(), 1) << "nothing is refreshed for a conversation that goes";
    }
}

TEST(ConversationGroupContextTest, RefreshAfterSettingsUpdatesTheGroupAndForcesProfilesAndKeepsItOnFailure)
{
    GroupPageFixture f;
    f.signInAndMarkGuardsReady();
    f.latest = { groupMessage(QStringLiteral("g-1"), 1, QStringLiteral("im-9")) };
    f.openGroup();
    f.waitLoaded();
    // The sender must be resolved before the refresh. Otherwise a second request could be an
    // ordinary first lookup and would not show that the refresh forces one.
    runUntil([&f] { return f.page->profiles().state().groupProfiles.contains(QStringLiteral("im-9")); });

    Json renamed = groupDetail({ .role = "admin" });
    renamed["name"] = "新名字";
    f.detail = renamed;
    testsupport::runTask(f.page->group().refreshGroupContextAfterSettings());
    EXPECT_EQ(f.page->load().state().title, QStringLiteral("新名字"));
    EXPECT_EQ(f.page->group().viewerGroupRole(), GroupMessageRole::admin);
    // Waited for separately, as the profile lookup may still be running when the refresh task has
    // finished.
    runUntil([&f] { return f.profileRequests.size() == 2; });
    EXPECT_EQ(f.profileRequests.last(), QStringList { QStringLiteral("im-9") }) << "asked again although resolved";

    // Replaces the detail answer with a server error from here on. The refresh must then report
    // the failure and keep the renamed group from the round before.
    f.net.server.on(QStringLiteral("GET"), kDetailPath,
        testsupport::always(testsupport::FakeResponse::json(500, Json { { "code", 50000 }, { "message", "x" } })));
    testsupport::runTask(f.page->group().refreshGroupContextAfterSettings());
    EXPECT_EQ(f.toasts.last(), ConversationPageTexts::kGroupRefreshFailed);
    ASSERT_TRUE(f.page->group().state().groupDetail.has_value());
    EXPECT_EQ(f.page->group().state().groupDetail->name, QStringLiteral("新名字"));
}

TEST(ConversationGroupContextTest, TheSettingsButtonExplainsAnEndedGroupOnceAndNeedsAGroupId)
{
    GroupPageFixture f;
    f.signInAndMarkGuardsReady();
    f.openGroup();
    f.waitLoaded();
    QStringList notices;
    QObject::connect(f.page.get(), &ConversationPageState::accessEndedNoticeRequested, f.page.get(),
        [&notices](const QString &text) { notices << text; });
    // The true marks the group as dissolved, which selects the dissolved text expected below.
    f.container->read(groupAccessProvider.notifier())->end(kImGroup, true);
    testsupport::runTask(f.page->group().openGroupSettings());
    testsupport::runTask(f.page->group().openGroupSettings());
    EXPECT_EQ(notices, QStringList { ConversationPageTexts::kGroupDissolved }) << "a second tap while it shows";
    // Closing the notice is what lets the next tap show it again. Without this call the page goes
    // on treating the first notice as open.
    f.page->group().accessEndedNoticeClosed();
    testsupport::runTask(f.page->group().openGroupSettings());
    EXPECT_EQ(notices.size(), 2);
    EXPECT_TRUE(f.pushed.isEmpty());

    GroupPageFixture g;
    g.signInAndMarkGuardsReady();
    // With no chat group id there is no settings path to build, so the button answers with a toast
    // and pushes nothing.
    g.openGroup(std::nullopt);
    g.waitLoaded();
    testsupport::runTask(g.page->group().openGroupSettings());
    EXPECT_EQ(g.toasts.last(), ConversationPageTexts::kGroupSettingsIncomplete);
    EXPECT_TRUE(g.pushed.isEmpty());
}

} // namespace
