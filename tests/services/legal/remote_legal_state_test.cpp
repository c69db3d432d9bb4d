/*
 * Drives a RemoteLegalState through injected callbacks for documents, the update list and the
 * cache, all backed by fixture members, plus a fake clock. A check fetches the list, applies the
 * order rules per slot, verifies the documents and stores the result; choose() then records the
 * user's answer. A second state made over the same cache plays the next start and rebuilds itself
 * with restore(). The fetch and write counters show which steps were skipped or refused. Checks
 * keep a six-hour interval, so a case that needs a second answer moves the clock or makes a new
 * state.
 */
#include "models/legal/remote_legal_fixture.h"
#include "async/completer.h"
#include "services/legal/remote_legal_state.h"
#include "support/client_error_expect.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "utils/client_error.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>
#include <stdexcept>

using namespace remotelegal;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// A remote legal state over a scripted update list, a document server and a cache held in memory.
class RemoteLegalStateTest : public testing::Test {
protected:
    // The callbacks capture the fixture, so states made in one test share the list, the cache and
    // the counters. shippedVersion is the legal version of the release built into that state.
    std::unique_ptr<RemoteLegalState> make(int shippedVersion = 1)
    {
        auto state = std::make_unique<RemoteLegalState>(
            shipped(shippedVersion),
            [this](QString revision) -> QCoro::Task<QString> {
                ++documentFetches;
                // The same wrong text goes out for every revision, so no document can match its
                // digest.
                if (tamperDocuments)
                    co_return QStringLiteral("changed");
                co_return remoteText(revision);
            },
            [this]() -> QCoro::Task<QList<Json>> {
                ++listFetches;
                // Suspends the check in the middle of its fetch, which lets a test act on the
                // state before the answer arrives.
                if (hold) {
                    auto waiting = hold->future();
                    co_await std::move(waiting);
                }
                // Deliberately not a ClientError: check() has to absorb any such failure, since
                // callers of checkNow() expect no exception.
                if (failList)
                    throw std::runtime_error("offline");
                co_return list;
            },
            [this]() -> QCoro::Task<std::optional<QString>> { co_return cache; },
            [this](QString text) -> QCoro::Task<void> {
                // Counts attempts, so a failing write raises it too while the cache keeps its old
                // text.
                ++writes;
                if (failWrites)
                    throw ClientError::legalState(QStringLiteral("Legal cache write failed"));
                cache = text;
                co_return;
            },
            clock);
        return state;
    }

    // Runs one check to its end but forces nothing: within six hours of the previous check no list
    // is fetched.
    void checkNow(RemoteLegalState &state) { runTask(state.check()); }
    // Gives a null Json while nothing has been written.
    [[nodiscard]] Json cached() const { return cache ? JsonRead::parse(cache->toUtf8()) : Json(); }

    // Derives the document tag and the contact revision from the version: contact(2, 5) is legal
    // version 2 at sequence 5 with ua-2 and c-2. Changing revisionTag afterwards gives the same
    // version other documents, and so another consent.
    static UpdateShape contact(int version, qint64 sequence)
    {
        UpdateShape shape;
        shape.legalVersion = version;
        shape.sequence = sequence;
        shape.revisionTag = QString::number(version);
        shape.contactRevision = QStringLiteral("c-%1").arg(version);
        return shape;
    }

    FakeClock clock{kNow};
    QList<Json> list;
    std::optional<QString> cache;
    // While set, the update list is answered only once the test completes it.
    std::optional<Completer<void>> hold;
    bool failList = false;
    bool failWrites = false;
    bool tamperDocuments = false;
    int listFetches = 0;
    int documentFetches = 0;
    int writes = 0;
};

TEST_F(RemoteLegalStateTest, NewConsentUpdateIsFetchedVerifiedAndPending)
{
    auto state = make();
    QSignalSpy changed(state.get(), &RemoteLegalState::changed);
    list = {updateJson(contact(2, 5))};
    checkNow(*state);

    ASSERT_TRUE(state->pending());
    EXPECT_EQ(state->pending()->fingerprint(), update(contact(2, 5)).fingerprint());
    // An update for "contact_match" waits for an answer without blocking; the "bootstrap" scope
    // further down does block.
    EXPECT_FALSE(state->blocking());
    // One fetch for each of the release's two documents, while the change signal comes once for
    // the whole check.
    EXPECT_EQ(documentFetches, 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(state->document(*state->pending(), QStringLiteral("assets/legal/releases/ua-2.html")),
        remoteText(QStringLiteral("ua-2")));
    EXPECT_TRUE(throwsClientError(ClientError::Domain::Legal, ClientError::Kind::State,
        [&] { (void)state->proof(QStringLiteral("contact_match")); }));
    // No update exists for this scope, so there is nothing to prove and the result is empty
    // instead of an error.
    EXPECT_FALSE(state->proof(QStringLiteral("diagnostic_feedback")));
}

TEST_F(RemoteLegalStateTest, OrderRulesPerSlot)
{
    struct Case {
        const char *name;
        QList<Json> list;
        // The legal version of the resulting contact_match head, or 0 when the check must change nothing.
        int activeVersion;
    };
    // v4 is the higher version with the lower sequence, 6 against 7. With v3 listed first, the
    // step to v4 would take the sequence backwards and the whole check is refused. With v4 listed
    // first, v3 is merely an older version and is skipped.
    UpdateShape v3 = contact(3, 7);
    UpdateShape v4 = contact(4, 6);
    UpdateShape v3Other = contact(3, 8);
    v3Other.revisionTag = QStringLiteral("3b");
    // Both shapes sit at the shipped version 1. This one brings documents of its own and is
    // refused, together with the valid v4 listed after it; the next repeats the shipped documents
    // and contact revision, so it asks for no new consent.
    UpdateShape atShippedOther = contact(1, 2);
    UpdateShape atShippedSame = contact(1, 2);
    atShippedSame.shippedDocuments = true;
    atShippedSame.contactRevision = QStringLiteral("c-1");
    // A version of -1 marks the case where the head is stored but no update becomes active.
    const Case cases[] = {
        {"lower version after a higher sequence", {updateJson(v3), updateJson(v4)}, 0},
        {"higher version first skips the lower", {updateJson(v4), updateJson(v3)}, 4},
        {"same version, other consent in one answer", {updateJson(v3), updateJson(v3Other)}, 0},
        {"at the shipped version with other consent", {updateJson(atShippedOther), updateJson(v4)}, 0},
        {"at the shipped version with the shipped consent", {updateJson(atShippedSame)}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty cache and a new state: the old state would carry its head over
        // and skip the check because of the interval.
        cache.reset();
        writes = 0;
        auto state = make();
        list = c.list;
        checkNow(*state);
        const auto active = state->forScope(QStringLiteral("contact_match"));
        if (c.activeVersion > 0) {
            ASSERT_TRUE(active);
            EXPECT_EQ(active->legalVersion(), c.activeVersion);
        } else if (c.activeVersion == 0) {
            EXPECT_FALSE(active);
            // A refused list stores nothing, not even the entries that came before the bad one.
            EXPECT_EQ(writes, 0);
        } else {
            // Covered by what shipped: remembered as the head, nothing to show.
            EXPECT_FALSE(active);
            EXPECT_EQ(cached()["contact_match"]["head_only"], true);
        }
    }
}

TEST_F(RemoteLegalStateTest, LaterChecksMoveForwardOnlyWithHigherSequences)
{
    auto state = make();
    list = {updateJson(contact(2, 5))};
    checkNow(*state);

    // Six hours later the server answers a higher version with a lower sequence: refused, nothing changes.
    clock.advance(6h);
    list = {updateJson(contact(3, 4))};
    checkNow(*state);
    EXPECT_EQ(state->forScope(QStringLiteral("contact_match"))->legalVersion(), 2);

    // The same version with other documents is a mutation of a published release: refused as well.
    clock.advance(6h);
    // Sequence 9 is above the current 5, so the changed documents alone cause the refusal.
    UpdateShape mutated = contact(2, 9);
    mutated.revisionTag = QStringLiteral("2b");
    list = {updateJson(mutated)};
    checkNow(*state);
    EXPECT_EQ(state->forScope(QStringLiteral("contact_match"))->fingerprint(), update(contact(2, 5)).fingerprint());

    clock.advance(6h);
    // Sequence 6 passes because the head is still at 5. Had the refused update with sequence 9
    // been remembered, this one would be turned away.
    list = {updateJson(contact(3, 6))};
    checkNow(*state);
    EXPECT_EQ(state->forScope(QStringLiteral("contact_match"))->legalVersion(), 3);
}

TEST_F(RemoteLegalStateTest, NoticesOfAnyScopeShareOneSlot)
{
    // Without required consent an update goes to the "notice" slot whatever its scope, so these
    // two compete at version 2 and their different documents conflict.
    UpdateShape bootstrapNotice = contact(2, 1);
    bootstrapNotice.scope = QStringLiteral("bootstrap");
    bootstrapNotice.requiresConsent = false;
    UpdateShape contactNotice = contact(2, 2);
    contactNotice.requiresConsent = false;
    contactNotice.revisionTag = QStringLiteral("2b");
    auto state = make();
    list = {updateJson(bootstrapNotice), updateJson(contactNotice)};
    checkNow(*state);
    EXPECT_TRUE(state->updates().isEmpty()) << "same slot and version, other consent: the check fails";

    UpdateShape newer = contactNotice;
    newer.legalVersion = 3;
    newer.sequence = 3;
    // The first state has just used up its check, so a new one is needed to fetch the second list.
    auto second = make();
    list = {updateJson(bootstrapNotice), updateJson(newer)};
    checkNow(*second);
    ASSERT_EQ(second->updates().size(), 1);
    EXPECT_EQ(second->forScope(QStringLiteral("notice"))->legalVersion(), 3);

    // A notice only has to be acknowledged: accepting dismisses it, and no event is queued.
    runTask(second->choose(*second->pending(), true));
    EXPECT_FALSE(second->pending());
    EXPECT_TRUE(second->events().isEmpty());
}

TEST_F(RemoteLegalStateTest, ChoicesOnOptionalAndBootstrapScopes)
{
    UpdateShape bootstrap = contact(2, 1);
    bootstrap.scope = QStringLiteral("bootstrap");
    bootstrap.bootstrapRevision = QStringLiteral("b-2");
    UpdateShape diagnostics = contact(2, 2);
    diagnostics.scope = QStringLiteral("diagnostic_feedback");
    diagnostics.revisionTag = QStringLiteral("2d");
    auto state = make();
    // Set before any choice, because the events recorded below are expected to carry this account.
    state->setAccountId(QStringLiteral("42"));
    // The sequences fall from 3 to 1 along the list and all three updates are still taken, since
    // order is judged within a slot. "bootstrap" comes last here and is nevertheless the first one
    // pending.
    list = {updateJson(contact(2, 3)), updateJson(diagnostics), updateJson(bootstrap)};
    checkNow(*state);
    ASSERT_EQ(state->updates().size(), 3);
    ASSERT_TRUE(state->blocking());
    EXPECT_EQ(state->pending()->scope(), QStringLiteral("bootstrap"));

    // Declining "bootstrap" keeps it blocking and still writes the unchanged state.
    const int before = writes;
    runTask(state->choose(*state->blocking(), false));
    EXPECT_EQ(writes, before + 1);
    EXPECT_TRUE(state->blocking());
    // A refusal is not an event: only acceptances are queued.
    EXPECT_EQ(cached()["_events"], Json::array());

    runTask(state->choose(*state->blocking(), true));
    EXPECT_FALSE(state->blocking());
    EXPECT_EQ(state->pending()->scope(), QStringLiteral("contact_match"));

    // Accepting twice keeps one event with the same id and time.
    const RemoteLegalUpdate contactUpdate = *state->forScope(QStringLiteral("contact_match"));
    runTask(state->choose(contactUpdate, true));
    const Json first = cached()["contact_match"];
    // Moves the time so that a second event, or a renewed acceptance time, would differ from the
    // first.
    clock.advance(1s);
    runTask(state->choose(contactUpdate, true));
    EXPECT_EQ(cached()["contact_match"], first);
    EXPECT_TRUE(state->accepted(contactUpdate));
    const QList<Json> events = state->events();
    // One event for "bootstrap" and one for "contact_match", in the order they were accepted; the
    // repeated choice adds none.
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1]["scope"], "contact_match");
    EXPECT_EQ(events[1]["account_id"], "42");
    EXPECT_EQ(events[1]["legal_proof"]["event_id"], first["event_id"]);
    EXPECT_EQ(events[1]["accepted_at"], "2025-06-01T00:00:00.000Z");
    EXPECT_EQ(*state->proof(QStringLiteral("contact_match")), events[1]["legal_proof"]);

    // Declining an optional scope dismisses it without accepting.
    runTask(state->choose(*state->pending(), false));
    EXPECT_FALSE(state->pending());
    // Dismissed and accepted are separate: the update stops being pending, yet no consent may be
    // read from it.
    EXPECT_FALSE(state->accepted(*state->forScope(QStringLiteral("diagnostic_feedback"))));
    EXPECT_EQ(cached()["diagnostic_feedback"]["dismissed"], true);
}

TEST_F(RemoteLegalStateTest, ChoiceOnAStaleOrUnknownUpdateFailsAndWritesNothing)
{
    auto state = make();
    list = {updateJson(contact(2, 5))};
    checkNow(*state);
    const int before = writes;
    try {
        // The slot holds version 2, so a choice made for version 3 refers to something the state
        // has not offered.
        runTask(state->choose(update(contact(3, 6)), true));
        FAIL() << "a stale update was accepted";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.is(ClientError::Domain::Legal, ClientError::Kind::State));
        // The message says that the terms have changed and should be viewed again.
        EXPECT_EQ(error.message(), QStringLiteral("协议已更新，请重新查看"));
    }
    failWrites = true;
    EXPECT_TRUE(throwsClientError(ClientError::Domain::Legal, ClientError::Kind::State,
        [&] { runTask(state->choose(*state->pending(), true)); }));
    // The stale choice did not reach the writer, so the only attempt is the failed one. Its
    // acceptance must not remain in memory, or the state would claim a consent that a restart
    // would lose.
    EXPECT_EQ(writes, before + 1);
    EXPECT_FALSE(state->accepted(*state->pending()));
    // The chain goes on after a failure.
    failWrites = false;
    runTask(state->choose(*state->pending(), true));
    EXPECT_TRUE(state->accepted(*state->forScope(QStringLiteral("contact_match"))));
}

TEST_F(RemoteLegalStateTest, ChecksAtMostEverySixHoursEvenAfterAFailure)
{
    auto state = make();
    failList = true;
    checkNow(*state);
    // The failed check has started the interval as well, so this one does not reach the server.
    checkNow(*state);
    EXPECT_EQ(listFetches, 1);
    // One millisecond short of the interval still counts as too early.
    clock.advance(6h - 1ms);
    failList = false;
    checkNow(*state);
    EXPECT_EQ(listFetches, 1);
    // A clock set back counts as less than the interval.
    clock.setNow(kNow - 24h);
    checkNow(*state);
    EXPECT_EQ(listFetches, 1);
    // Exactly six hours after the first check is enough. The skipped checks in between have not
    // moved the start of the interval.
    clock.setNow(kNow + 6h);
    checkNow(*state);
    EXPECT_EQ(listFetches, 2);
}

TEST_F(RemoteLegalStateTest, DocumentsThatDoNotMatchTheirDigestsAreNeverShown)
{
    auto state = make();
    tamperDocuments = true;
    list = {updateJson(contact(2, 5))};
    checkNow(*state);
    EXPECT_TRUE(state->updates().isEmpty());
    // The mismatch fails the check before anything is stored, so the bad text cannot return
    // through the cache.
    EXPECT_EQ(writes, 0);
}

TEST_F(RemoteLegalStateTest, RestoreRebuildsWhatTheCheckStored)
{
    auto state = make();
    UpdateShape bootstrap = contact(2, 1);
    bootstrap.scope = QStringLiteral("bootstrap");
    bootstrap.bootstrapRevision = QStringLiteral("b-2");
    bootstrap.revisionTag = QStringLiteral("2b");
    list = {updateJson(contact(2, 3)), updateJson(bootstrap)};
    checkNow(*state);
    // Leaves one accepted and one unanswered update in the cache, so the restored state has to
    // bring back both kinds.
    runTask(state->choose(*state->forScope(QStringLiteral("contact_match")), true));

    auto restored = make();
    runTask(restored->restore());
    EXPECT_EQ(restored->stored(), state->stored());
    ASSERT_EQ(restored->updates().size(), 2);
    EXPECT_TRUE(restored->accepted(*restored->forScope(QStringLiteral("contact_match"))));
    EXPECT_EQ(restored->blocking()->fingerprint(), state->blocking()->fingerprint());
    EXPECT_EQ(listFetches, 1) << "restore never asks the server";
}

TEST_F(RemoteLegalStateTest, RestoreDropsHeadsBelowTheShippedVersionUnlessCoveredAndAccepted)
{
    auto older = make(1);
    list = {updateJson(contact(2, 3))};
    checkNow(*older);

    // The next build ships legal version 3: the unaccepted version 2 update is no longer shown.
    auto restored = make(3);
    runTask(restored->restore());
    EXPECT_TRUE(restored->updates().isEmpty());
    // The entry stays in the stored state although it is no longer shown.
    EXPECT_TRUE(restored->stored().contains("contact_match"));
    // Its head is gone too, so a version 3 update for the slot is judged against the shipped release only.
    UpdateShape same = contact(3, 1);
    // Carries the documents that this build ships, so version 3 is already covered and nothing new
    // has to be shown.
    same.shippedDocuments = true;
    same.contactRevision = QStringLiteral("c-1");
    list = {updateJson(same)};
    runTask(restored->check());
    EXPECT_TRUE(restored->updates().isEmpty());
}

TEST_F(RemoteLegalStateTest, RestoreFailsOnACorruptCache)
{
    auto state = make();
    list = {updateJson(contact(2, 3))};
    checkNow(*state);
    // Kept because the loop overwrites the cache; it is restored at the end to show that only the
    // damage made the others fail.
    const QString good = *cache;

    Json tampered = cached();
    // Still valid JSON, but the text no longer matches the digest in the entry's manifest.
    tampered["contact_match"]["texts"]["assets/legal/releases/ua-2.html"] = "edited";
    struct Case {
        const char *name;
        QString text;
    };
    const Case cases[] = {
        {"not JSON", QStringLiteral("{oops")},
        {"not an object", QStringLiteral("[]")},
        {"entry without manifest", QStringLiteral(R"({"contact_match":{"texts":{}}})")},
        {"edited text", JsonRead::dumpCompact(tampered)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cache = c.text;
        auto restored = make();
        EXPECT_TRUE(throwsClientError(
            ClientError::Domain::Legal, ClientError::Kind::Format, [&] { runTask(restored->restore()); }));
        // A failed restore leaves the state empty instead of half filled.
        EXPECT_TRUE(restored->updates().isEmpty());
        EXPECT_EQ(restored->stored(), Json::object());
    }
    cache = good;
    auto restored = make();
    runTask(restored->restore());
    EXPECT_EQ(restored->updates().size(), 1);
}

TEST_F(RemoteLegalStateTest, ClaimStampsUnownedEventsForTheFirstAccount)
{
    auto state = make();
    Json events = Json::array();
    // All three events share this proof and differ only in their owner: none, "42" and "7".
    const Json proof = update(contact(2, 3)).proof(QStringLiteral("e-1"));
    events.push_back({{"legal_proof", proof}, {"scope", "contact_match"}, {"accepted_at", "t"}});
    events.push_back({{"legal_proof", proof}, {"scope", "contact_match"}, {"accepted_at", "t"}, {"account_id", "42"}});
    events.push_back({{"legal_proof", proof}, {"scope", "contact_match"}, {"accepted_at", "t"}, {"account_id", "7"}});
    // The cache holds events without any slot entry, which restore() has to accept.
    cache = JsonRead::dumpCompact(Json{{"_events", events}});
    runTask(state->restore());

    const QList<Json> claimed = runTask(state->claimEvents(QStringLiteral("42")));
    // Account 42 gets the event it already owned and the unowned one, now stamped with its id; the
    // event of account 7 stays out.
    ASSERT_EQ(claimed.size(), 2);
    EXPECT_EQ(claimed[0]["account_id"], "42");
    EXPECT_EQ(cached()["_events"][0]["account_id"], "42");
    EXPECT_EQ(cached()["_events"][2]["account_id"], "7");

    // Once every event has an owner nothing is written.
    const int before = writes;
    // Account 7 gets only its own event, since the first one now belongs to 42.
    EXPECT_EQ(runTask(state->claimEvents(QStringLiteral("7"))).size(), 1);
    EXPECT_EQ(writes, before);
}

TEST_F(RemoteLegalStateTest, ChoiceMadeWhileACheckFetchesSurvivesTheHeadUpdate)
{
    auto state = make();
    list = {updateJson(contact(2, 3))};
    checkNow(*state);
    clock.advance(6h);

    // A newer update asking for the same consent only moves the head; the choice made meanwhile stays.
    UpdateShape sameConsent = contact(3, 4);
    // Version 3 takes back the tag and contact revision of version 2, so it asks for the same
    // consent under a higher version and sequence.
    sameConsent.revisionTag = QStringLiteral("2");
    sameConsent.contactRevision = QStringLiteral("c-2");
    list = {updateJson(sameConsent)};
    hold.emplace();
    // The check goes as far as the held list request and waits there.
    auto checking = state->check();
    // Has to finish while the check is still waiting. If the check kept choices waiting during its
    // fetch, this line would not return, because hold is completed only after it.
    runTask(state->choose(*state->pending(), true));
    hold->complete();
    runTask(std::move(checking));
    const Json entry = cached()["contact_match"];
    EXPECT_TRUE(entry.contains("event_id"));
    // The new manifest becomes the head while the event id written in the meantime is kept, so the
    // check must merge into the current entry and not into a copy taken before the fetch.
    EXPECT_EQ(entry["head"], updateJson(sameConsent));
    EXPECT_TRUE(state->accepted(*state->forScope(QStringLiteral("contact_match"))));
}

} // namespace
