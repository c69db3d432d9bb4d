/*
 * Checks FriendConversationRemarks, which gathers remarks on chat partners from paged refreshes
 * and from single offers. A scripted repository supplies the pages; its gate holds a refresh open
 * while a test offers a remark, ends a chat or switches the account, and its cursors list gains
 * one entry per fetched page, so its size counts requests. Versions rank offers, revisions tell
 * whether an answer was read before a later write, and changes made during a refresh take
 * precedence over its result. A gated test must set the gate before starting the refresh and
 * complete it before awaiting the future.
 */
#include "stores/messages/friend_conversation_remark_store.h"

#include "friend_remark_test_support.h"
#include "stores/messages/c2c_guard_providers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using remarktest::preference;
using remarktest::ScriptedPreferenceRepository;

struct RemarkStoreFixture {
    std::shared_ptr<ScriptedPreferenceRepository> repository = std::make_shared<ScriptedPreferenceRepository>();
    // The repository is declared first because the overrides use it. It is cast to the interface
    // type for its provider, while the fixture keeps the scripted type for the tests.
    ProviderContainer container { {
        initialAuthTokensProvider.overrideWithValue(remarktest::signedInAs(QStringLiteral("1"))),
        conversationPreferenceRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<ConversationPreferenceRepository>(repository)),
    } };

    std::shared_ptr<FriendConversationRemarks> store()
    {
        return container.read(friendConversationRemarksProvider.notifier());
    }
    QHash<QString, QString> remarks() { return container.read(friendConversationRemarksProvider); }
    void refresh() { testsupport::runTask(store()->refresh()); }
    // Replaces the whole set of ended partners, so passing an empty set reopens everyone.
    void endChatWith(const QSet<QString> &peers) { container.read(c2cTerminatedPeersProvider.notifier())->set(peers); }
};

TEST(FriendConversationRemarksTest, ARefreshKeysByChatIdOrBusinessIdAndKeepsOnlyNonBlankTrimmedRemarks)
{
    RemarkStoreFixture f;
    f.repository->answer({
        preference(11, QStringLiteral(" u_11 "), QStringLiteral("  老王 "), 1),
        preference(12, std::nullopt, QStringLiteral("小李"), 1),
        preference(13, QStringLiteral("u_13"), QStringLiteral("   "), 1),
        preference(14, QStringLiteral("u_14"), std::nullopt, 1),
    });
    f.refresh();

    // " u_11 " is trimmed to its key, and partner 12 has no chat id and falls back to
    // "business:12". Partners 13 and 14 have a blank and an absent remark, so they get no entry.
    const QHash<QString, QString> expected { { QStringLiteral("u_11"), QStringLiteral("老王") },
        { QStringLiteral("business:12"), QStringLiteral("小李") } };
    EXPECT_EQ(f.remarks(), expected);
    // Here the key is the business id alone, whether or not a chat id is known.
    const QHash<QString, QString> business { { QStringLiteral("11"), QStringLiteral("老王") },
        { QStringLiteral("12"), QStringLiteral("小李") } };
    EXPECT_EQ(f.store()->businessRemarks(), business);
    EXPECT_TRUE(f.store()->isLoaded());
}

TEST(FriendConversationRemarksTest, OffersFollowVersionsAndReadRevisions)
{
    RemarkStoreFixture f;
    const auto store = f.store();
    // The two numbers are the partner's business id and the version of the remark.
    store->offer(QStringLiteral("u_1"), QStringLiteral("甲"), 1, 3);
    store->offer(QStringLiteral("u_1"), QStringLiteral("乙"), 1, 3); // the same version replaces
    EXPECT_EQ(f.remarks().value(QStringLiteral("u_1")), QStringLiteral("乙"));
    store->offer(QStringLiteral("u_1"), QStringLiteral("丙"), 1, 2); // older
    EXPECT_EQ(f.remarks().value(QStringLiteral("u_1")), QStringLiteral("乙"));

    // Taken before the next write, it stands for the moment at which a slow answer was read. That
    // answer has version 9 against 4 but is refused, because the key was written after this
    // revision.
    const qint64 readBefore = store->revision();
    store->offer(QStringLiteral("u_1"), QStringLiteral("丁"), 1, 4);
    store->offer(QStringLiteral("u_1"), QStringLiteral("戊"), 1, 9, readBefore); // read before the last write
    EXPECT_EQ(f.remarks().value(QStringLiteral("u_1")), QStringLiteral("丁"));

    // Version 5 is accepted over 4, which also shows that the refused offer did not leave its
    // version 9 behind.
    store->offer(QStringLiteral("u_1"), QStringLiteral(" "), 1, 5); // blank removes
    EXPECT_FALSE(f.remarks().contains(QStringLiteral("u_1")));
    // A blank chat id gives no key to store under, so nothing is added.
    store->offer(QStringLiteral("  "), QStringLiteral("无名"), 2, 1);
    EXPECT_TRUE(f.remarks().isEmpty());
    // The mapping stays, but shows nothing while there is no remark.
    EXPECT_TRUE(store->businessRemarks().isEmpty());
}

TEST(FriendConversationRemarksTest, AnOfferDuringARefreshWinsForItsKeyUntilTheNextRefresh)
{
    RemarkStoreFixture f;
    const auto store = f.store();
    f.repository->answer({ preference(1, QStringLiteral("u_1"), QStringLiteral("来自刷新"), 7),
        preference(2, QStringLiteral("u_2"), QStringLiteral("二号"), 1) });
    // Keeps the refresh waiting, so that the offer below arrives while it runs.
    f.repository->gate.emplace();
    auto running = store->refresh();
    // Version 5 is lower than the 7 in the refresh, yet it wins because it was made after the
    // refresh began. Only u_1 is protected; u_2 is taken from the same result.
    store->offer(QStringLiteral("u_1"), QStringLiteral("来自设置"), 1, 5);
    f.repository->gate->complete();
    testsupport::runTask(std::move(running));
    EXPECT_EQ(f.remarks().value(QStringLiteral("u_1")), QStringLiteral("来自设置"));
    EXPECT_EQ(f.remarks().value(QStringLiteral("u_2")), QStringLiteral("二号"));

    // With no gate and no offer in between, the next refresh applies its version 7.
    f.repository->gate.reset();
    f.refresh();
    EXPECT_EQ(f.remarks().value(QStringLiteral("u_1")), QStringLiteral("来自刷新"));
}

TEST(FriendConversationRemarksTest, APartnerNoLongerReturnedLosesRemarkAndVersion)
{
    RemarkStoreFixture f;
    const auto store = f.store();
    f.repository->answer({ preference(1, QStringLiteral("u_1"), QStringLiteral("老友"), 9) });
    f.refresh();
    // Taken while u_1 was still present, so an offer that carries it counts as read before the
    // removal.
    const qint64 readBeforeRemoval = store->revision();
    f.repository->answer({});
    f.refresh();
    EXPECT_TRUE(f.remarks().isEmpty());

    store->offer(QStringLiteral("u_1"), QStringLiteral("旧答复"), 1, 2, readBeforeRemoval);
    EXPECT_TRUE(f.remarks().isEmpty());
    // Version 2 would lose to the earlier 9 if that were still remembered.
    store->offer(QStringLiteral("u_1"), QStringLiteral("新备注"), 1, 2); // any version, the old one is forgotten
    EXPECT_EQ(f.remarks().value(QStringLiteral("u_1")), QStringLiteral("新备注"));
}

TEST(FriendConversationRemarksTest, EndedPartnersLoseTheirRemarkAndGetNoneUntilARefreshAfterReopening)
{
    RemarkStoreFixture f;
    const auto store = f.store();
    f.repository->answer({ preference(1, QStringLiteral("u_1"), QStringLiteral("同学"), 1),
        preference(2, QStringLiteral("u_2"), QStringLiteral("同事"), 1) });
    f.refresh();

    // Ending the chat removes the remark at once and marks the store as not loaded. While it is
    // ended, neither an offer nor a refresh that still returns u_1 brings the remark back.
    f.endChatWith({ QStringLiteral("u_1") });
    EXPECT_FALSE(f.remarks().contains(QStringLiteral("u_1")));
    EXPECT_FALSE(store->isLoaded());
    store->offer(QStringLiteral("u_1"), QStringLiteral("还想改"), 1, 5);
    f.refresh();
    EXPECT_FALSE(f.remarks().contains(QStringLiteral("u_1")));
    EXPECT_EQ(f.remarks().value(QStringLiteral("u_2")), QStringLiteral("同事"));

    // Reopening restores nothing by itself. It leaves the store not loaded, so ensureLoaded()
    // fetches again, and only that result carries the remark.
    f.endChatWith({});
    EXPECT_FALSE(f.remarks().contains(QStringLiteral("u_1")));
    const int fetchesBefore = int(f.repository->cursors.size());
    testsupport::runTask(store->ensureLoaded());
    EXPECT_EQ(int(f.repository->cursors.size()), fetchesBefore + 1);
    EXPECT_EQ(f.remarks().value(QStringLiteral("u_1")), QStringLiteral("同学"));

    // A change of ended partners during a refresh leaves the store not loaded.
    f.repository->gate.emplace();
    auto running = store->refresh();
    f.endChatWith({ QStringLiteral("u_2") });
    // The refresh finishes without an error, but it started with another set of ended partners, so
    // its result does not count as a complete load.
    f.repository->gate->complete();
    testsupport::runTask(std::move(running));
    EXPECT_FALSE(store->isLoaded());
}

TEST(FriendConversationRemarksTest, CallersJoinTheRunningRefresh)
{
    RemarkStoreFixture f;
    const auto store = f.store();
    f.repository->answer({ preference(1, QStringLiteral("u_1"), QStringLiteral("一"), 1) });
    // Holds the first refresh open, so the two later calls find one running; all three futures
    // then finish from a single fetch.
    f.repository->gate.emplace();
    auto first = store->refresh();
    auto second = store->ensureLoaded();
    auto third = store->refresh();
    f.repository->gate->complete();
    testsupport::runTask(std::move(first));
    testsupport::runTask(std::move(second));
    testsupport::runTask(std::move(third));
    EXPECT_EQ(f.repository->cursors.size(), 1);
    // Once loaded, ensureLoaded() returns without asking the repository.
    testsupport::runTask(store->ensureLoaded());
    EXPECT_EQ(f.repository->cursors.size(), 1);
}

TEST(FriendConversationRemarksTest, PagesAreWalkedUpToTheBoundAndAnOverflowKeepsTheLastGoodRemarks)
{
    RemarkStoreFixture f;
    const auto store = f.store();
    // Pages 0 and 1 announce more and hand out the cursors "1" and "2", and page 2 ends the walk.
    // The requested cursors are therefore none, "1" and "2".
    f.repository->page = [](int index, const std::optional<QString> &) {
        CursorPage<ConversationPreferenceSnapshot> page;
        page.items.append(
            preference(index + 1, QStringLiteral("u_%1").arg(index + 1), QStringLiteral("第%1页").arg(index + 1), 1));
        page.hasMore = index < 2;
        page.nextCursor = page.hasMore ? std::optional<QString>(QString::number(index + 1)) : std::nullopt;
        return page;
    };
    f.refresh();
    EXPECT_EQ(f.repository->cursors,
        (QList<std::optional<QString>> { std::nullopt, QStringLiteral("1"), QStringLiteral("2") }));
    EXPECT_EQ(f.remarks().size(), 3);
    // Kept for comparison: both failing walks below must leave exactly these three remarks.
    const QHash<QString, QString> lastGood = f.remarks();

    // A server that never says it is done: the walk stops at the bound and applies nothing.
    f.repository->cursors.clear();
    f.repository->page = [](int index, const std::optional<QString> &) {
        CursorPage<ConversationPreferenceSnapshot> page;
        page.items.append(preference(100 + index, QStringLiteral("x_%1").arg(index), QStringLiteral("无尽"), 1));
        page.hasMore = true;
        page.nextCursor = QString::number(100 + index);
        return page;
    };
    EXPECT_THROW(f.refresh(), std::runtime_error);
    // The list was cleared before this walk, so its size is the exact number of pages asked for.
    EXPECT_EQ(f.repository->cursors.size(), FriendConversationRemarks::kMaxRefreshPages);
    EXPECT_EQ(f.remarks(), lastGood);
    // The flag still stands for the earlier complete refresh; the failed walk does not take it
    // back.
    EXPECT_TRUE(store->isLoaded());

    // A failed page fails every joined caller alike and keeps the remarks.
    f.repository->page = [](int, const std::optional<QString> &) -> CursorPage<ConversationPreferenceSnapshot> {
        throw std::runtime_error("page failed");
    };
    // Without the gate the first refresh could fail before the second call, which would then start
    // its own instead of joining.
    f.repository->gate.emplace();
    auto first = store->refresh();
    auto joined = store->refresh();
    f.repository->gate->complete();
    EXPECT_THROW(testsupport::runTask(std::move(first)), std::runtime_error);
    EXPECT_THROW(testsupport::runTask(std::move(joined)), std::runtime_error);
    EXPECT_EQ(f.remarks(), lastGood);
}

TEST(FriendConversationRemarksTest, AnAccountSwitchOrSignOutResetsAndARunningRefreshPublishesNothing)
{
    RemarkStoreFixture f;
    f.repository->answer({ preference(1, QStringLiteral("u_1"), QStringLiteral("旧账号的备注"), 1) });
    f.refresh();
    ASSERT_FALSE(f.remarks().isEmpty());

    f.repository->gate.emplace();
    // This refresh was started for account 1. After the switch its future still completes
    // normally, but the page it fetched is dropped instead of showing up under account 2.
    auto running = f.store()->refresh();
    remarktest::switchAccount(f.container, QStringLiteral("2"));
    EXPECT_TRUE(f.remarks().isEmpty());
    EXPECT_FALSE(f.store()->isLoaded());
    f.repository->gate->complete();
    testsupport::runTask(std::move(running));
    EXPECT_TRUE(f.remarks().isEmpty());

    // The new account can load normally afterwards, so the reset does not leave the store
    // unusable.
    f.repository->gate.reset();
    f.refresh();
    ASSERT_FALSE(f.remarks().isEmpty());
    f.container.read(sessionStoreProvider.notifier())->clear();
    EXPECT_TRUE(f.remarks().isEmpty());

    // While a sign-out runs a refresh does nothing at all.
    remarktest::switchAccount(f.container, QStringLiteral("3"));
    // Raised while account 3 is signed in, so the missing fetch is due to the barrier and not to
    // an absent session. The refresh returns normally instead of failing.
    f.container.read(sessionTerminationBarrierProvider.notifier())->raise();
    const int fetches = int(f.repository->cursors.size());
    f.refresh();
    EXPECT_EQ(int(f.repository->cursors.size()), fetches);
    EXPECT_TRUE(f.remarks().isEmpty());
}

} // namespace
