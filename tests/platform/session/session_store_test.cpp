/*
 * Runs the session store inside a provider container over an in-memory credential store and
 * compares three views of it: the state, the identity derived from it and the raw stored text.
 * Changes made by setSession and clear show in the state at once while their writes wait on a
 * chain, so tests settle before looking at storage. The accept, refresh and clearAndWait calls are
 * tasks that report their outcome through runTask. The generation ties these together: it rises
 * with a new sign-in epoch or a clear, and work that was overtaken by such a change is refused.
 */
#include "platform/session/session_store.h"

#include "platform/logging/log_recorder.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_secure_store.h"
#include "providers/provider_container.h"
#include "stores/auth/secure_session_persistence.h"
#include "utils/json_read.h"

#include "support/client_error_expect.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using testsupport::drainEvents;
using testsupport::runTask;
using testsupport::runUntil;
using Op = InMemorySecureStore::Operation;

namespace {

const QString kSessionKey = QStringLiteral("nuvo_session_v1");
// What the session key holds after a clear. A sign-out overwrites the entry with this marker
// instead of removing the key, so tests compare against it and not against an absent value.
const QString kInstallMarker = QStringLiteral(R"({"version":1,"signed_out":true})");

// The third field is the same in every snapshot, so two snapshots differ only in their tokens and
// user id.
AuthTokenSnapshot tokens(const QString &access, const QString &refresh, std::optional<QString> userId)
{
    return AuthTokenSnapshot { access, refresh, QStringLiteral("entry_home"), std::move(userId) };
}

// The store as the provider builds it, over a secure persistence on an in-memory credential store.
class SessionStoreTest : public testing::Test {
protected:
    // Each test calls this first, since container and store are null until then. Passing tokens
    // imitates a start with a restored session; passing none is a signed-out start. The
    // persistence comes from the fixture, so a test can look into secure behind the store's back.
    void build(std::optional<AuthTokenSnapshot> initial = std::nullopt)
    {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            initialAuthTokensProvider.overrideWithValue(initial),
            sessionPersistenceProvider.overrideWithValue(persistence),
            sessionDiagnosticsClearProvider.overrideWithValue([this] { ++diagnosticsClears; }),
        });
        store = container->read(sessionStoreProvider.notifier());
    }

    // setSession and clear return before their writes have landed. Turning the event loop until
    // none is pending makes the stored value final; a check made earlier could see the previous
    // one.
    void settle() const
    {
        runUntil([this] { return store->pendingWrites() == 0; });
    }

    [[nodiscard]] qint64 generation() const { return store->state().generation; }
    [[nodiscard]] SessionIdentity identity() const { return container->read(sessionIdentityProvider); }
    // Reads the raw entry without going through the session store. The sign-out marker has no
    // access_token, so it gives none just as an absent key does.
    [[nodiscard]] std::optional<QString> storedAccessToken() const
    {
        const auto text = secure->value(kSessionKey);
        if (!text)
            return std::nullopt;
        const Json json = JsonRead::parse(text->toUtf8());
        return json.contains("access_token") ? std::optional(JsonRead::fromStd(json["access_token"].get<std::string>()))
                                             : std::nullopt;
    }

    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    // The initialiser uses secure, so secure has to stay declared above this member.
    std::shared_ptr<SecureSessionPersistence> persistence = std::make_shared<SecureSessionPersistence>(
        secure, QStringLiteral("prod"), QStringLiteral("https://api.test/api/v1"));
    // The override's callback increments this through the fixture, so it is declared before the
    // container and outlives it.
    int diagnosticsClears = 0;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<SessionStore> store;
};

TEST_F(SessionStoreTest, GenerationFollowsSignInsAndClearsButNotRefreshes)
{
    build();
    EXPECT_EQ(generation(), 0);
    EXPECT_FALSE(store->state().isAuthenticated());

    // Going from no user to user 7 is a sign-in: the generation moves from 0 to 1 and the
    // diagnostics are cleared once.
    store->setSession(QStringLiteral("a1"), QStringLiteral("entry_home"), QStringLiteral("r1"), { .userId = QStringLiteral("7") });
    EXPECT_EQ(generation(), 1);
    EXPECT_EQ(diagnosticsClears, 1);

    // A refresh of the same user, a next-step change, and an id that differs only by spaces: same epoch.
    store->setSession(QStringLiteral("a2"), QStringLiteral("complete_profile"), QStringLiteral("r2"));
    store->setSession(QStringLiteral("a3"), QStringLiteral("entry_home"), QStringLiteral("r3"), { .userId = QStringLiteral(" 7 ") });
    EXPECT_EQ(generation(), 1);
    EXPECT_EQ(diagnosticsClears, 1);
    EXPECT_EQ(store->state().userId, QStringLiteral(" 7 "));
    // User ids are compared trimmed, so " 7 " still counts as 7. The state keeps the text as given
    // while the identity carries the trimmed form.
    EXPECT_EQ(identity(), (SessionIdentity { 1, QStringLiteral("7") }));

    // setSession without a user id keeps the previous one (spaces included).
    store->setSession(QStringLiteral("a4"), std::nullopt, QStringLiteral("r4"));
    EXPECT_EQ(store->state().userId, QStringLiteral(" 7 "));

    store->setSession(QStringLiteral("a5"), std::nullopt, QStringLiteral("r5"), { .userId = QStringLiteral("8") });
    EXPECT_EQ(generation(), 2);
    // Without a user id the store would keep 8 and stay in the same epoch, so here the flag alone
    // raises the generation from 2 to 3.
    store->setSession(QStringLiteral("a6"), std::nullopt, QStringLiteral("r6"), { .startsNewAuthentication = true, .userId = std::nullopt });
    EXPECT_EQ(generation(), 3);
    settle();
    EXPECT_EQ(storedAccessToken(), QStringLiteral("a6"));

    // Two clears in a row: two epochs, two stored clears.
    secure->clearCalls();
    store->clear();
    store->clear();
    // Two clears on top of generation 3 give 5, even though the second finds nobody signed in. The
    // diagnostics count matches because they are cleared once per epoch.
    EXPECT_EQ(generation(), 5);
    EXPECT_EQ(diagnosticsClears, 5);
    EXPECT_EQ(identity(), (SessionIdentity { 5, std::nullopt }));
    settle();
    // Both clears store the same text, so the final value could not tell one write from two. The
    // recorded calls can.
    int markerWrites = 0;
    for (const auto &call : secure->calls())
        markerWrites += call.operation == Op::Write && call.key == kSessionKey && call.value == kInstallMarker ? 1 : 0;
    EXPECT_EQ(markerWrites, 2);
}

// Restored tokens count as an epoch of their own: the generation is 1 with no sign-in call, where
// a signed-out start has 0. The id " 9" reaches the identity trimmed.
TEST_F(SessionStoreTest, ARestoredSessionStartsAtGenerationOne)
{
    build(tokens(QStringLiteral("a"), QStringLiteral("r"), QStringLiteral(" 9")));
    EXPECT_EQ(generation(), 1);
    EXPECT_TRUE(store->state().isAuthenticated());
    EXPECT_EQ(identity(), (SessionIdentity { 1, QStringLiteral("9") }));
}

TEST_F(SessionStoreTest, IdentityNotifiesOnlyWhenTheRecordChanges)
{
    build();
    std::vector<SessionIdentity> seen;
    const auto subscription = container->listen(sessionIdentityProvider, [&](const SessionIdentity &next) { seen.push_back(next); });
    // Only the first of these three calls changes the identity. The second gives no id and keeps
    // 7, and the third gives "7 ", which trims to 7, so the record stays at generation 1 and user
    // 7 and the listener stays quiet.
    store->setSession(QStringLiteral("a1"), std::nullopt, QStringLiteral("r1"), { .persist = false, .userId = QStringLiteral("7") });
    store->setSession(QStringLiteral("a2"), std::nullopt, QStringLiteral("r2"), { .persist = false, .userId = std::nullopt });
    store->setSession(QStringLiteral("a3"), std::nullopt, QStringLiteral("r3"), { .persist = false, .userId = QStringLiteral("7 ") });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (SessionIdentity { 1, QStringLiteral("7") }));
    store->clear();
    // The listener has already run when clear returns; no turn of the event loop is needed in
    // between.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (SessionIdentity { 2, std::nullopt }));
    settle();
}

TEST_F(SessionStoreTest, TheBarrierRefusesEveryWriteButClear)
{
    build();
    ASSERT_TRUE(runTask(store->acceptSession(tokens(QStringLiteral("a1"), QStringLiteral("r1"), QStringLiteral("7")))));
    // These are the tokens the session still holds, so the refusals of prepareRefresh and
    // commitRefresh below come from the barrier and not from outdated tokens.
    const auto before = tokens(QStringLiteral("a1"), QStringLiteral("r1"), QStringLiteral("7"));
    runTask(store->beginTermination());
    EXPECT_TRUE(container->read(sessionTerminationBarrierProvider));
    // beginTermination has stored the sign-out marker by the time it finishes, while the state
    // still shows a1 at generation 1. A restart in the middle of a termination would therefore
    // find no tokens.
    EXPECT_EQ(secure->value(kSessionKey), kInstallMarker);
    secure->clearCalls();

    store->setSession(QStringLiteral("x"), std::nullopt, QStringLiteral("y"));
    EXPECT_EQ(store->state().accessToken, QStringLiteral("a1"));
    EXPECT_FALSE(runTask(store->acceptSession(tokens(QStringLiteral("b"), QStringLiteral("s"), QStringLiteral("8")))));
    EXPECT_EQ(runTask(store->prepareRefresh(before)), std::nullopt);
    EXPECT_FALSE(runTask(store->commitRefresh(before, tokens(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("7")))));
    settle();
    // Settling first gives a queued write the chance to show up. The refused calls must not touch
    // the credential store at all, not even to read.
    EXPECT_TRUE(secure->calls().isEmpty());
    EXPECT_EQ(generation(), 1);

    // A clear is the one change let through. It moves the generation from 1 to 2 but does not lift
    // the barrier; finishTermination does that, and sign-ins are accepted again afterwards.
    runTask(store->clearAndWait());
    EXPECT_EQ(generation(), 2);
    store->finishTermination();
    EXPECT_FALSE(container->read(sessionTerminationBarrierProvider));
    EXPECT_TRUE(runTask(store->acceptSession(tokens(QStringLiteral("b"), QStringLiteral("s"), QStringLiteral("8")))));
}

TEST_F(SessionStoreTest, AcceptSessionStoresFirstAndLosesToWhatOvertookIt)
{
    build();
    // Same user as the current session: still a new epoch, so every account-bound holder reloads.
    ASSERT_TRUE(runTask(store->acceptSession(tokens(QStringLiteral("a1"), QStringLiteral("r1"), QStringLiteral("7")))));
    EXPECT_EQ(generation(), 1);
    EXPECT_EQ(storedAccessToken(), QStringLiteral("a1"));
    ASSERT_TRUE(runTask(store->acceptSession(tokens(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("7")))));
    EXPECT_EQ(generation(), 2);

    // A clear before its turn on the chain: refused, nothing stored.
    secure->setLatency(std::chrono::milliseconds(5));
    store->setSession(QStringLiteral("a3"), std::nullopt, QStringLiteral("r3")); // keeps the chain busy
    auto late = store->acceptSession(tokens(QStringLiteral("b"), QStringLiteral("s"), QStringLiteral("8")));
    store->clear();
    // The clear moved the generation on while this sign-in was waiting, so its turn ends in false
    // and the marker, not token b, is what remains stored.
    EXPECT_FALSE(runTask(std::move(late)));
    settle();
    EXPECT_EQ(secure->value(kSessionKey), kInstallMarker);
    EXPECT_FALSE(store->state().isAuthenticated());

    // Two sign-ins racing: the first adopted wins, the second sees a newer generation.
    auto first = store->acceptSession(tokens(QStringLiteral("c"), QStringLiteral("t"), QStringLiteral("9")));
    auto second = store->acceptSession(tokens(QStringLiteral("d"), QStringLiteral("u"), QStringLiteral("10")));
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_FALSE(runTask(std::move(second)));
    EXPECT_EQ(store->state().accessToken, QStringLiteral("c"));
    EXPECT_EQ(storedAccessToken(), QStringLiteral("c"));
}

TEST_F(SessionStoreTest, FailedWritesReachTheRightCallerAndDoNotBlockTheChain)
{
    build();
    LogRecorder log;
    // Only writes of the session key fail; reads and other keys are unaffected.
    secure->setFailure(Op::Write, ClientError::Kind::Storage, kSessionKey);

    // A login whose snapshot cannot be stored is not adopted.
    EXPECT_TRUE(testsupport::throwsClientError(ClientError::Domain::SecureStore, std::nullopt, [&] {
        (void)runTask(store->acceptSession(tokens(QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("7"))));
    }));
    // The snapshot is stored before it is adopted, so a failed write leaves the store signed out
    // at generation 0.
    EXPECT_EQ(generation(), 0);
    EXPECT_FALSE(store->state().isAuthenticated());

    // A background save only logs; the state keeps the new value and a later clearAndWait still runs.
    store->setSession(QStringLiteral("a"), std::nullopt, QStringLiteral("r"), { .userId = QStringLiteral("7") });
    auto clearing = store->clearAndWait();
    EXPECT_TRUE(testsupport::throwsClientError(
        ClientError::Domain::SecureStore, std::nullopt, [&] { runTask(std::move(clearing)); }));
    // Three calls fail but one line is logged: setSession has no caller waiting for its result,
    // while acceptSession and clearAndWait throw to theirs.
    EXPECT_EQ(log.lines(QStringLiteral("auth.recovery")), QStringList { QStringLiteral("session_persistence_failed") });

    // Passing no kind lifts the failure. The chain must carry on after the earlier errors, so the
    // next clear succeeds and stores the marker.
    secure->setFailure(Op::Write, std::nullopt, kSessionKey);
    store->setSession(QStringLiteral("b"), std::nullopt, QStringLiteral("s"), { .userId = QStringLiteral("8") });
    EXPECT_NO_THROW(runTask(store->clearAndWait()));
    EXPECT_EQ(secure->value(kSessionKey), kInstallMarker);
    // Nothing secret was logged.
    for (const auto &entry : log.entries())
        EXPECT_FALSE(entry.line.contains(QStringLiteral("\"s\"")));
}

TEST_F(SessionStoreTest, RefreshCommitsOnlyFromTheCurrentTokens)
{
    build();
    const auto start = tokens(QStringLiteral("a1"), QStringLiteral("r1"), QStringLiteral("7"));
    ASSERT_TRUE(runTask(store->acceptSession(start)));
    const SessionIdentity before = identity();

    const auto id = runTask(store->prepareRefresh(start));
    ASSERT_TRUE(id);
    // Asking again with the same tokens gives the same id, so a repeated attempt can be recognised
    // as the same refresh.
    EXPECT_EQ(runTask(store->prepareRefresh(start)), id);
    ASSERT_TRUE(runTask(store->commitRefresh(start, tokens(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("7")))));
    // A refresh for the same user replaces the tokens in state and storage but keeps generation
    // and user, so holders bound to the identity need not reload.
    EXPECT_EQ(identity(), before);
    EXPECT_EQ(storedAccessToken(), QStringLiteral("a2"));

    // Started from tokens the session no longer holds: none and false, the store untouched.
    secure->clearCalls();
    // start still holds a1 and r1 while the session has moved on to a2 and r2, so a late refresh
    // cannot overwrite newer tokens.
    EXPECT_EQ(runTask(store->prepareRefresh(start)), std::nullopt);
    EXPECT_FALSE(runTask(store->commitRefresh(start, tokens(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("7")))));
    EXPECT_TRUE(secure->calls().isEmpty());

    // An answer for another user id starts a new epoch.
    const auto current = tokens(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("7"));
    ASSERT_TRUE(runTask(store->commitRefresh(current, tokens(QStringLiteral("a3"), QStringLiteral("r3"), QStringLiteral("8")))));
    // User 7 becomes user 8, so the commit goes through but counts as a new sign-in: generation 1
    // becomes 2.
    EXPECT_EQ(identity(), (SessionIdentity { before.generation + 1, QStringLiteral("8") }));
}

TEST_F(SessionStoreTest, KickedOutNoticeIsDismissedOnlyForItsOwnGeneration)
{
    build();
    const auto notice = container->read(sessionKickedOutNoticeProvider.notifier());
    notice->set(3);
    // The notice belongs to generation 3, so a late dismissal meant for generation 2 must leave it
    // standing.
    notice->dismiss(2);
    EXPECT_EQ(container->read(sessionKickedOutNoticeProvider), 3);
    notice->dismiss(3);
    EXPECT_EQ(container->read(sessionKickedOutNoticeProvider), std::nullopt);
}

} // namespace
