/*
 * Drives the coordinator that turns native screenshot and recording signals into reports for the
 * group on screen. A test signs in, registers surfaces with a visibility callback and emits
 * signals through a fake monitor; the coordinator queues an event, writes the queue to the journal
 * and sends it to a scripted repository. A report that hangs keeps its event in the queue, where
 * it can be inspected. Sign-in has to come before the surfaces, because an account change discards
 * them. Time comes from a fake clock, and the reasons for dropped events are collected in a list.
 */
#include "stores/groups/native_group_capture_coordinator.h"

#include "api/chat/group_capture_repository.h"
#include "api/client/api_exception.h"
#include "async/completer.h"
#include "platform/capture/fake_screen_capture_monitor.h"
#include "platform/capture/memory_group_capture_persistence.h"
#include "stores/groups/group_capture_journal.h"
#include "stores/groups/group_capture_trust_store.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "utils/json_read.h"

#include <QUuid>

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The one text deliveryWarning() is compared with, whether an event was refused or expired or the
// journal failed.
const QString kWarning = QStringLiteral("部分截录屏提醒未能上报，可能无法在群内展示。");

// Answers the context it holds and each report with the next scripted outcome: accepted (none), an HTTP status, or
// kHang (waits until the report is cancelled).
class ScriptedCaptureRepository final : public GroupCaptureRepository {
public:
    // Zero is no HTTP status, so it cannot be mistaken for a scripted response.
    static constexpr int kHang = 0;

    QCoro::Task<GroupCaptureContext> fetchContext(qint64) override
    {
        // Without a context the fetch fails like a lost connection, which lets a test see how
        // prepareContext() deals with an exception.
        if (!context)
            throw ApiException(ApiExceptionType::connection, QStringLiteral("网络连接失败"));
        co_return *context;
    }

    QCoro::Task<void> report(GroupCaptureEvent event, CancelTokenPtr token) override
    {
        // Recorded before the outcome is looked up, so the list counts attempts, failed and
        // hanging ones included. Once the script has run out, each further report is accepted.
        reports.append(event);
        const std::optional<int> outcome = outcomes.isEmpty() ? std::nullopt : outcomes.takeFirst();
        if (!outcome)
            co_return;
        if (*outcome == kHang) {
            Completer<void> cancelled;
            // The lambda holds a copy of the completer, which shares its result with the one
            // awaited below. The token is also the context object, so the connection ends with it.
            QObject::connect(token.get(), &CancelToken::cancelled, token.get(), [this, cancelled](const QString &reason) mutable {
                cancelReasons.append(reason);
                cancelled.fail(ApiException(ApiExceptionType::cancelled, reason));
            });
            co_await cancelled.future();
            co_return;
        }
        throw ApiException(ApiExceptionType::server, QStringLiteral("服务器错误"), std::nullopt, std::nullopt, *outcome);
    }

    std::optional<GroupCaptureContext> context;
    QList<std::optional<int>> outcomes;
    QList<GroupCaptureEvent> reports;
    QStringList cancelReasons;
};

// The provider, membership and binding ids are all derived from the id, so a report shows which
// context it was made from. Group 302 gives "@TGS#302", "ms-302" and "b-302".
GroupCaptureContext groupContext(qint64 id, qint64 maxEvents = 100)
{
    GroupCaptureContext context;
    context.enabled = true;
    context.chatGroupId = id;
    context.providerGroupId = QStringLiteral("@TGS#%1").arg(id);
    context.membershipId = QStringLiteral("ms-%1").arg(id);
    context.imGroupBindingId = QStringLiteral("b-%1").arg(id);
    context.trustedSenderAccounts = { QStringLiteral("capture_bot") };
    context.queueMaxEvents = maxEvents;
    return context;
}

class NativeGroupCaptureCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override { build(); }

    void build()
    {
        // The old coordinator goes first, so that two never share the monitor and the journal.
        // Those two, the repository, the trust store and the clock live on, which makes a second
        // build() act like a restart of the app over the same stored journal.
        coordinator.reset();
        NativeGroupCaptureCoordinator::Dependencies deps;
        deps.repository = repository;
        deps.persistence = journal;
        deps.trustStore = trust;
        deps.monitor = monitor;
        deps.clock = &clock;
        coordinator = std::make_unique<NativeGroupCaptureCoordinator>(std::move(deps));
        // Bound to the coordinator's lifetime, while the list of reasons belongs to the fixture
        // and carries on across build() until a test clears it.
        QObject::connect(coordinator.get(), &NativeGroupCaptureCoordinator::dropped, coordinator.get(),
            [this](const QString &reason) { drops.append(reason); });
    }

    // A second sign-in of the same user needs another generation to count as a new session. The
    // idle run lets the work that follows the account change settle.
    void signIn(const QString &userId, qint64 generation = 1)
    {
        testsupport::runTask(coordinator->setAccount(SessionIdentity { generation, userId }));
        testsupport::runUntilIdle();
    }

    // A visible group conversation under `key`; hidden once `visible` turns false.
    void show(const QString &key, const GroupCaptureContext &context, const bool &visible)
    {
        // Captures the caller's variable by reference, so that flipping it hides the surface. It
        // has to be a named variable that lives as long as the surface is asked; a literal would
        // leave the callback with a dangling reference.
        coordinator->registerSurface(context, key, [&visible] { return visible; });
        testsupport::runUntilIdle();
    }

    // The observation time is passed apart from the clock, so a signal can arrive now and still
    // have been observed earlier or later.
    ScreenCaptureSignal screenshot(qint64 sequence, Instant at) const
    {
        return ScreenCaptureSignal { true, ScreenCaptureState::Unknown, QString(), QStringLiteral("windows"),
            QStringLiteral("desktop"), sequence, at };
    }

    // The first field is false for a change of state and true for a screenshot. The sequence
    // decides whether the report is newer than the last one taken.
    ScreenCaptureSignal stateReport(ScreenCaptureState state, qint64 sequence, const QString &kind = QStringLiteral("recording")) const
    {
        return ScreenCaptureSignal { false, state, kind, QStringLiteral("windows"), QStringLiteral("desktop"), sequence,
            clock.now() };
    }

    void emitAndSettle(const ScreenCaptureSignal &signal)
    {
        monitor->emitSignal(signal);
        testsupport::runUntilIdle();
    }

    testsupport::FakeClock clock;
    std::shared_ptr<ScriptedCaptureRepository> repository = std::make_shared<ScriptedCaptureRepository>();
    std::shared_ptr<MemoryGroupCapturePersistence> journal = std::make_shared<MemoryGroupCapturePersistence>();
    std::shared_ptr<GroupCaptureTrustStore> trust = std::make_shared<GroupCaptureTrustStore>();
    std::shared_ptr<FakeScreenCaptureMonitor> monitor = std::make_shared<FakeScreenCaptureMonitor>();
    std::unique_ptr<NativeGroupCaptureCoordinator> coordinator;
    QStringList drops;
};

TEST_F(NativeGroupCaptureCoordinatorTest, AScreenshotCountsFromTheMomentItsGroupIsOnScreen)
{
    signIn(QStringLiteral("u1"));
    const bool visible = true;
    show(QStringLiteral("a"), groupContext(302), visible);
    EXPECT_EQ(monitor->switches, QList<bool> { true });
    // Nothing reports a state on this platform: it cannot tell.
    EXPECT_EQ(coordinator->captureState(), ScreenCaptureState::Unsupported);

    // The fake clock has not moved since the surface was shown, so this is the very moment the
    // group became active. One millisecond earlier belongs to no group; the moment itself counts.
    const Instant since = clock.now();
    emitAndSettle(screenshot(1, since - 1ms));
    EXPECT_EQ(drops, QStringList { QStringLiteral("no_current_group_at_observation") });
    EXPECT_TRUE(repository->reports.isEmpty());

    emitAndSettle(screenshot(2, since));
    emitAndSettle(screenshot(2, since)); // the same native signal again
    // A report is recorded before it is accepted, so the test also waits for the queue to empty.
    testsupport::runUntil([&] { return repository->reports.size() == 1 && coordinator->queue().isEmpty(); });
    // Gives a wrongly kept duplicate the turns it would need to be sent before the reports are
    // counted.
    testsupport::runUntilIdle();
    ASSERT_EQ(repository->reports.size(), 1);
    const GroupCaptureEvent &event = repository->reports.first();
    EXPECT_EQ(event.chatGroupId, 302);
    EXPECT_EQ(event.expectedMembershipId, QStringLiteral("ms-302"));
    EXPECT_EQ(event.expectedImGroupBindingId, QStringLiteral("b-302"));
    EXPECT_EQ(event.eventType, QStringLiteral("screenshot"));
    EXPECT_EQ(event.observedAt, since);
    EXPECT_EQ(event.surface, QStringLiteral("group_chat"));
    // Only captures that go on for a while belong to a cycle; a single screenshot has none.
    EXPECT_FALSE(event.captureCycleId);
    EXPECT_FALSE(QUuid::fromString(event.clientEventId).isNull());
    // Journaled while queued, cleared once accepted.
    EXPECT_EQ(journal->calls.mid(journal->calls.size() - 2), (QStringList { "write", "clear" }));
    EXPECT_FALSE(journal->text);
    EXPECT_FALSE(coordinator->deliveryWarning());
}

TEST_F(NativeGroupCaptureCoordinatorTest, TheLastVisibleSurfaceIsActiveAndAnEarlierOneTakesOverFresh)
{
    signIn(QStringLiteral("u1"));
    bool firstVisible = true;
    bool secondVisible = true;
    show(QStringLiteral("a"), groupContext(1), firstVisible);
    show(QStringLiteral("b"), groupContext(2), secondVisible);
    // The first report stays open, so nothing leaves the queue while the surfaces change.
    repository->outcomes = { ScriptedCaptureRepository::kHang };
    emitAndSettle(screenshot(1, clock.now()));
    testsupport::runUntil([&] { return repository->reports.size() == 1; });
    EXPECT_EQ(repository->reports.first().chatGroupId, 2);

    const Instant beforeSwitch = clock.now();
    clock.advance(5s);
    secondVisible = false;
    // The coordinator learns of visibility by calling the callbacks, so flipping the flag has to
    // be followed by this call.
    coordinator->surfaceVisibilityChanged();
    testsupport::runUntilIdle();
    // Group 1 became active only now: a capture from before then is not its.
    emitAndSettle(screenshot(2, beforeSwitch));
    EXPECT_EQ(drops.last(), QStringLiteral("no_current_group_at_observation"));
    emitAndSettle(screenshot(3, clock.now()));
    // The open report for group 2 is still queued, with the new event for group 1 behind it. The
    // capture from before the switch was dropped and is not here.
    ASSERT_EQ(coordinator->queue().size(), 2);
    EXPECT_EQ(coordinator->queue().last().chatGroupId, 1);
}

TEST_F(NativeGroupCaptureCoordinatorTest, ASurfaceLeavingAsksTheOthersOnlyOnTheNextEventTurn)
{
    signIn(QStringLiteral("u1"));
    // At shutdown a conversation unregisters from its destructor while the session the other one reads is gone.
    bool sessionGone = false;
    // The callback throws when it is asked at the wrong time, which turns a visibility check made
    // inside unregisterSurface() into a failure.
    coordinator->registerSurface(groupContext(1), QStringLiteral("earlier"), [&sessionGone] {
        if (sessionGone)
            throw std::logic_error("the session is gone");
        return true;
    });
    const bool laterVisible = true;
    show(QStringLiteral("later"), groupContext(2), laterVisible);

    sessionGone = true;
    EXPECT_NO_THROW(coordinator->unregisterSurface(QStringLiteral("later")));
    // Restored before any event turn has run. The postponed check then finds the earlier surface
    // visible and makes it active.
    sessionGone = false;
    testsupport::runUntilIdle();
    emitAndSettle(screenshot(1, clock.now()));
    testsupport::runUntil([&] { return repository->reports.size() == 1; });
    EXPECT_EQ(repository->reports.first().chatGroupId, 1) << "the earlier conversation took over";
}

TEST_F(NativeGroupCaptureCoordinatorTest, SeenSignalsAreRememberedUpToTheirLimit)
{
    signIn(QStringLiteral("u1"));
    const bool visible = true;
    show(QStringLiteral("a"), groupContext(1), visible);
    repository->outcomes = { ScriptedCaptureRepository::kHang };
    // One signal more than can be remembered, so taking in the last one forgets sequence 1.
    for (qint64 sequence = 1; sequence <= NativeGroupCaptureCoordinator::kMaxSeenSignals + 1; ++sequence)
        monitor->emitSignal(screenshot(sequence, clock.now()));
    testsupport::runUntilIdle();
    // The queue holds at most 100: every later event pushes the oldest out.
    const qsizetype overflows = drops.count(QStringLiteral("queue_overflow"));
    // The context allows 100 queued events. Of the kMaxSeenSignals + 1 events, all but the last
    // 100 have been pushed out, each with one drop.
    EXPECT_EQ(overflows, NativeGroupCaptureCoordinator::kMaxSeenSignals + 1 - 100);
    // Sequence 2 has to be tried before sequence 1: taking in 1 again would in turn push 2 out of
    // the memory.
    emitAndSettle(screenshot(2, clock.now())); // still remembered
    EXPECT_EQ(drops.count(QStringLiteral("queue_overflow")), overflows);
    emitAndSettle(screenshot(1, clock.now())); // the oldest key was forgotten
    EXPECT_EQ(drops.count(QStringLiteral("queue_overflow")), overflows + 1);
}

TEST_F(NativeGroupCaptureCoordinatorTest, ARecordingReportsEachGroupOncePerCycle)
{
    signIn(QStringLiteral("u1"));
    bool inA = true;
    bool inB = false;
    const GroupCaptureContext a = groupContext(1);
    const GroupCaptureContext b = groupContext(2);
    show(QStringLiteral("a"), a, inA);
    // Registered while hidden, so although it comes last it does not take over from the first
    // surface.
    coordinator->registerSurface(b, QStringLiteral("b"), [&inB] { return inB; });
    testsupport::runUntilIdle();
    repository->outcomes = { ScriptedCaptureRepository::kHang };

    // Sets the last seen sequence to 5. The two Inactive reports after it, with 5 and 4, are stale
    // and must not end the recording.
    emitAndSettle(stateReport(ScreenCaptureState::Active, 5));
    EXPECT_EQ(coordinator->captureState(), ScreenCaptureState::Active);
    emitAndSettle(stateReport(ScreenCaptureState::Inactive, 5)); // not above the last sequence
    emitAndSettle(stateReport(ScreenCaptureState::Inactive, 4));
    EXPECT_EQ(coordinator->captureState(), ScreenCaptureState::Active);

    // Flips both flags before telling the coordinator, so it never sees both groups on screen or
    // neither. The clock step keeps the moments of activation apart.
    const auto switchTo = [&](bool toB) {
        clock.advance(1s);
        inA = !toB;
        inB = toB;
        coordinator->surfaceVisibilityChanged();
        testsupport::runUntilIdle();
    };
    // Moves to B, back to A and to B again. Only the first arrival in B adds an event; A was
    // reported when the recording began, so the queue stays at two.
    switchTo(true);
    switchTo(false);
    switchTo(true);
    ASSERT_EQ(coordinator->queue().size(), 2);
    EXPECT_EQ(coordinator->queue().at(0).chatGroupId, 1);
    EXPECT_EQ(coordinator->queue().at(1).chatGroupId, 2);
    for (const GroupCaptureEvent &event : coordinator->queue()) {
        EXPECT_EQ(event.eventType, QStringLiteral("recording_visible"));
        EXPECT_EQ(event.captureCycleId, coordinator->queue().first().captureCycleId);
        EXPECT_TRUE(event.captureCycleId);
    }

    // A new cycle of another kind of capture reports the group on screen again.
    emitAndSettle(stateReport(ScreenCaptureState::Inactive, 6));
    // Sequence 6 closed the first cycle and 7 opens another. Group 2 is on screen and has already
    // been reported, but under the old cycle id, so it is reported once more.
    emitAndSettle(stateReport(ScreenCaptureState::Active, 7, QStringLiteral("mirroring")));
    ASSERT_EQ(coordinator->queue().size(), 3);
    // The event type follows the kind of capture: "recording" gives recording_visible and
    // "mirroring" gives capture_visible.
    EXPECT_EQ(coordinator->queue().last().eventType, QStringLiteral("capture_visible"));
    EXPECT_NE(coordinator->queue().last().captureCycleId, coordinator->queue().first().captureCycleId);
}

TEST_F(NativeGroupCaptureCoordinatorTest, FailedReportsBackOffAndClientErrorsDropTheEvent)
{
    struct Row {
        int status;
        bool retried;
    };
    // A timeout (408), too many requests (429) and a server error (500) are worth another try.
    // Other client errors such as 403 would fail again, so the event is given up.
    for (const Row row : { Row { 408, true }, Row { 429, true }, Row { 500, true }, Row { 403, false }, Row { 404, false } }) {
        SCOPED_TRACE(row.status);
        repository->reports.clear();
        drops.clear();
        // A retried row leaves its event in the journal. Without this reset the next sign-in would
        // restore it and the row would start with a queue that is not empty.
        journal->text.reset();
        build();
        signIn(QStringLiteral("u1"));
        const bool visible = true;
        show(QStringLiteral("a"), groupContext(1), visible);
        repository->outcomes = { row.status };
        emitAndSettle(screenshot(1, clock.now()));
        testsupport::runUntil([&] { return repository->reports.size() == 1; });
        testsupport::runUntilIdle();
        // The two outcomes exclude each other: either the event stays queued with a retry
        // scheduled and no warning, or it is gone and the warning is set.
        EXPECT_EQ(coordinator->retryScheduled(), row.retried);
        EXPECT_EQ(coordinator->queue().isEmpty(), !row.retried);
        EXPECT_EQ(coordinator->deliveryWarning().has_value(), !row.retried);
        if (!row.retried) {
            EXPECT_EQ(drops, QStringList { QStringLiteral("api_rejected_%1").arg(row.status) });
            EXPECT_EQ(coordinator->deliveryWarning(), kWarning);
        }
    }
}

TEST_F(NativeGroupCaptureCoordinatorTest, TheBackOffDoublesUpToAMinute)
{
    signIn(QStringLiteral("u1"));
    const bool visible = true;
    show(QStringLiteral("a"), groupContext(1), visible);
    // The wait doubles from 1 s to 32 s; the next step would be 64 s and is held at 60 s from then
    // on.
    const std::chrono::seconds delays[] = { 1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s };
    // Nine failures cover the first attempt and the eight retries timed below. The tenth attempt
    // finds the script empty and is accepted.
    for (int i = 0; i < 9; ++i)
        repository->outcomes.append(500);
    emitAndSettle(screenshot(1, clock.now()));
    testsupport::runUntil([&] { return repository->reports.size() == 1; });
    qsizetype reports = 1;
    for (const std::chrono::seconds delay : delays) {
        SCOPED_TRACE(delay.count());
        // The failed report has to be handled before its retry is scheduled, and only then may the
        // clock move.
        testsupport::runUntilIdle();
        ASSERT_TRUE(coordinator->retryScheduled());
        // Stops one millisecond short to show that the retry does not come early; the last
        // millisecond then sets it off.
        clock.advance(delay - 1ms);
        testsupport::runUntilIdle();
        EXPECT_EQ(repository->reports.size(), reports);
        clock.advance(1ms);
        testsupport::runUntil([&] { return repository->reports.size() == reports + 1; });
        ++reports;
    }
    // Accepted at last: the attempt count starts again.
    testsupport::runUntilIdle();
    // The ninth failure waits the full 60 s as well, and the attempt after it empties the queue.
    clock.advance(60s);
    testsupport::runUntil([&] { return coordinator->queue().isEmpty(); });
}

TEST_F(NativeGroupCaptureCoordinatorTest, LeavingTheAppStopsTheRetryAndComingBackFlushesAtOnce)
{
    signIn(QStringLiteral("u1"));
    const bool visible = true;
    show(QStringLiteral("a"), groupContext(1), visible);
    repository->outcomes = { 500 };
    emitAndSettle(screenshot(1, clock.now()));
    testsupport::runUntil([&] { return coordinator->retryScheduled(); });

    coordinator->setAppResumed(false);
    testsupport::runUntilIdle();
    EXPECT_FALSE(coordinator->retryScheduled());
    // Leaving also switches the monitor off, and the capture state falls back to Unknown because
    // nothing is watching.
    EXPECT_EQ(monitor->switches, (QList<bool> { true, false }));
    EXPECT_EQ(coordinator->captureState(), ScreenCaptureState::Unknown);
    emitAndSettle(screenshot(2, clock.now())); // ignored while away
    // The event that failed before the app was left is still queued; the screenshot taken while
    // away added none.
    EXPECT_EQ(coordinator->queue().size(), 1);

    coordinator->setAppResumed(true);
    // The clock has not moved, so this second report comes from the return itself and not from the
    // back-off timer.
    testsupport::runUntil([&] { return repository->reports.size() == 2 && coordinator->queue().isEmpty(); });
    EXPECT_EQ(monitor->switches, (QList<bool> { true, false, true }));
}

TEST_F(NativeGroupCaptureCoordinatorTest, ExpiredAndOverflowingEventsAreDroppedWithTheWarning)
{
    signIn(QStringLiteral("u1"));
    // The group's own limit of two events reaches the queue through prepareContext().
    repository->context = groupContext(1, 2);
    const std::optional<GroupCaptureContext> context
        = testsupport::runTask(coordinator->prepareContext(1, QStringLiteral("@TGS#1")));
    ASSERT_TRUE(context);
    EXPECT_EQ(coordinator->queueMaxEvents(), 2);
    EXPECT_TRUE(trust->contextFor(QStringLiteral("@TGS#1")));
    const bool visible = true;
    show(QStringLiteral("a"), *context, visible);

    // A time too far ahead is dropped under the same reason as one that is too old. This happens
    // before the hanging outcome is set, so nothing else is in the queue yet.
    emitAndSettle(screenshot(1, clock.now() + 121s)); // past the allowed clock skew
    EXPECT_EQ(drops, QStringList { QStringLiteral("expired") });
    EXPECT_EQ(coordinator->deliveryWarning(), kWarning);

    repository->outcomes = { ScriptedCaptureRepository::kHang };
    // Three events go into a queue that holds two, so one overflows and two stay.
    for (qint64 sequence = 2; sequence <= 4; ++sequence)
        emitAndSettle(screenshot(sequence, clock.now()));
    EXPECT_EQ(drops.last(), QStringLiteral("queue_overflow"));
    ASSERT_EQ(coordinator->queue().size(), 2);
    EXPECT_EQ(coordinator->queue().first().observedAt, clock.now());
}

TEST_F(NativeGroupCaptureCoordinatorTest, OnlyAContextForExactlyThisGroupIsRemembered)
{
    signIn(QStringLiteral("u1"));
    GroupCaptureContext other = groupContext(1);
    other.providerGroupId = QStringLiteral("@TGS#elsewhere");
    repository->context = other;
    // Both ids must match the request. Here the chat group id is right and the provider id is not;
    // in the next call it is the other way round.
    EXPECT_FALSE(testsupport::runTask(coordinator->prepareContext(1, QStringLiteral("@TGS#1"))));
    EXPECT_FALSE(testsupport::runTask(coordinator->prepareContext(2, QStringLiteral("@TGS#elsewhere"))));
    EXPECT_FALSE(trust->contextFor(QStringLiteral("@TGS#elsewhere")));
    repository->context.reset();
    // The fetch now throws, and prepareContext() answers with no context instead of passing the
    // exception on.
    EXPECT_FALSE(testsupport::runTask(coordinator->prepareContext(1, QStringLiteral("@TGS#1"))));

    // A disabled group is trusted but never watched.
    GroupCaptureContext disabled = groupContext(3);
    disabled.enabled = false;
    repository->context = disabled;
    ASSERT_TRUE(testsupport::runTask(coordinator->prepareContext(3, QStringLiteral("@TGS#3"))));
    EXPECT_TRUE(trust->contextFor(QStringLiteral("@TGS#3")));
    const bool visible = true;
    show(QStringLiteral("c"), disabled, visible);
    // The surface is registered and visible, yet a disabled group gives the monitor no reason to
    // be switched on.
    EXPECT_TRUE(monitor->switches.isEmpty());
}

TEST_F(NativeGroupCaptureCoordinatorTest, AnAccountChangeCancelsTheReportAndStartsAfresh)
{
    signIn(QStringLiteral("u1"));
    bool visible = true;
    show(QStringLiteral("a"), groupContext(1), visible);
    repository->outcomes = { ScriptedCaptureRepository::kHang };
    emitAndSettle(screenshot(1, clock.now()));
    // The report has to be under way before the account changes, or there would be nothing to
    // cancel.
    testsupport::runUntil([&] { return repository->reports.size() == 1; });

    // Emptied here so that the list holds only what the account change does to the journal.
    journal->calls.clear();
    signIn(QStringLiteral("u2"), 2);
    EXPECT_EQ(repository->cancelReasons, QStringList { QStringLiteral("capture_account_changed") });
    // A later account never gets the journal back.
    EXPECT_EQ(journal->calls, QStringList { QStringLiteral("clear") });
    EXPECT_TRUE(coordinator->queue().isEmpty());
    // The surfaces went with the account, and the state floor is back at -1.
    emitAndSettle(screenshot(2, clock.now()));
    // No surface was registered for the new account, so a screenshot taken right now belongs to no
    // group.
    EXPECT_EQ(drops.last(), QStringLiteral("no_current_group_at_observation"));
    show(QStringLiteral("a"), groupContext(1), visible);
    // Sequence 0 is accepted only because the last seen sequence was reset; a floor kept at 0 or
    // above would make this report stale.
    emitAndSettle(stateReport(ScreenCaptureState::Active, 0));
    EXPECT_EQ(coordinator->captureState(), ScreenCaptureState::Active);
}

// --- The journal -----------------------------------------------------------------------------------------------

GroupCaptureEvent journalEvent(const QString &id, Instant observedAt)
{
    GroupCaptureEvent event;
    event.clientEventId = id;
    event.chatGroupId = 1;
    event.expectedMembershipId = QStringLiteral("ms-1");
    event.expectedImGroupBindingId = QStringLiteral("b-1");
    event.eventType = QStringLiteral("screenshot");
    // The age of this time decides whether the entry survives a restore.
    event.observedAt = observedAt;
    event.platform = QStringLiteral("windows");
    event.detector = QStringLiteral("desktop");
    event.surface = QStringLiteral("group_chat");
    return event;
}

TEST_F(NativeGroupCaptureCoordinatorTest, TheJournalIsRestoredOnlyWhenItIsTheStartingAccountsAndWellFormed)
{
    // What is expected of one stored journal: how many events come back, which drops are reported,
    // the time limit in force afterwards, and whether the stored text was removed.
    struct Row {
        const char *name;
        std::function<Json()> journal;
        qsizetype restored;
        QStringList drops;
        qint64 ttl;
        bool cleared;
    };
    const Instant now = clock.now();
    // Builds entries with distinct ids. The first "expired" ones are 700 s old, past the limit of
    // 600 s; the rest are 5 s old and fit even the 30 s limit of one row.
    const auto events = [now](int count, int expired = 0) {
        Json entries = Json::array();
        for (int i = 0; i < count; ++i)
            entries.push_back(journalEvent(QStringLiteral("e-%1").arg(i), i < expired ? now - 700s : now - 5s).toJournal());
        return entries;
    };
    // The time limit is passed as Json so that a row can store it as text. The defaults give a
    // journal that is accepted for "u1".
    const auto journalOf = [](Json entries, const char *account = "u1", Json ttl = 600) {
        return Json { { "version", 1 }, { "account_scope", account }, { "queue_ttl_seconds", ttl },
            { "queue_max_events", 100 }, { "events", std::move(entries) } };
    };
    // A hundred entries with three expired leave 97, while 101 are over the limit and the whole
    // journal is refused instead of being cut. A journal of another account or version is removed
    // without a drop reason. A time limit stored as the text "30" is read as 30, and 1000 leaves
    // the usual 600.
    const QList<Row> rows {
        { "a hundred, less the expired", [&] { return journalOf(events(100, 3)); }, 97,
            QStringList(3, QStringLiteral("expired_or_duplicate")), 600, false },
        { "a hundred and one", [&] { return journalOf(events(101)); }, 0, { QStringLiteral("invalid_journal") }, 600, true },
        { "another account", [&] { return journalOf(events(2), "u9"); }, 0, {}, 600, true },
        { "another version", [&] { Json j = journalOf(events(2)); j["version"] = 2; return j; }, 0, {}, 600, true },
        { "ttl as text", [&] { return journalOf(events(2), "u1", "30"); }, 2, {}, 30, false },
        { "ttl too long", [&] { return journalOf(events(2), "u1", 1000); }, 2, {}, 600, false },
        { "a duplicate and a bad entry", [&] {
             // Four entries: e-0, e-1, e-0 again and one whose id is a number. Each bad entry is
             // dropped with its own reason and the two good ones remain.
             Json entries = events(2);
             entries.push_back(entries.at(0));
             entries.push_back(Json { { "client_event_id", 5 } });
             return journalOf(entries);
         }, 2, { QStringLiteral("expired_or_duplicate"), QStringLiteral("invalid_journal_event") }, 600, false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        drops.clear();
        journal->calls.clear();
        // Stored before the coordinator is built, so the sign-in of its first account finds the
        // text in place.
        journal->text = JsonRead::dumpCompact(row.journal());
        // Restored events are sent without a new signal. The hanging report keeps them in the
        // queue for the count below.
        repository->outcomes = { ScriptedCaptureRepository::kHang };
        build();
        signIn(QStringLiteral("u1"));
        EXPECT_EQ(coordinator->queue().size(), row.restored);
        QStringList restoreDrops = drops;
        restoreDrops.removeAll(QStringLiteral("expired")); // none is expired when it is sent
        EXPECT_EQ(restoreDrops, row.drops);
        EXPECT_EQ(coordinator->queueTtlSeconds(), row.ttl);
        EXPECT_EQ(!journal->text.has_value(), row.cleared);
        // Waits for the report of the restored events, so that it falls into this row and is
        // cleared along with it.
        if (row.restored > 0)
            testsupport::runUntil([&] { return !repository->reports.isEmpty(); });
        repository->reports.clear();
    }

    // The lowered limit lasts until the next account.
    signIn(QStringLiteral("u2"), 2);
    EXPECT_EQ(coordinator->queueTtlSeconds(), 600);
}

TEST_F(NativeGroupCaptureCoordinatorTest, SavedJournalsCarryTheQueueAndAFailedWriteWarns)
{
    signIn(QStringLiteral("u1"));
    const bool visible = true;
    show(QStringLiteral("a"), groupContext(1), visible);
    // An accepted report would clear the journal; while this one hangs, the stored text can be
    // read.
    repository->outcomes = { ScriptedCaptureRepository::kHang };
    emitAndSettle(screenshot(1, clock.now()));
    ASSERT_TRUE(journal->text);
    const GroupCaptureJournal::Content content = GroupCaptureJournal::decode(*journal->text, QStringLiteral("u1"));
    ASSERT_EQ(content.verdict, GroupCaptureJournal::Verdict::Usable);
    ASSERT_EQ(content.entries.size(), 1);
    // The entry read back equals the queued event, so encoding and decoding lose nothing that the
    // comparison covers.
    EXPECT_EQ(GroupCaptureEvent::fromJournal(content.entries.first()), coordinator->queue().first());
    EXPECT_TRUE(journal->text->startsWith(
        QStringLiteral(R"({"version":1,"account_scope":"u1","queue_ttl_seconds":600,"queue_max_events":100,"events":[)")));

    journal->failWrite = true;
    emitAndSettle(screenshot(2, clock.now()));
    EXPECT_EQ(drops, QStringList { QStringLiteral("journal_write_failed") });
    EXPECT_EQ(coordinator->deliveryWarning(), kWarning);
    // A failed write does not cost the event itself: it stays queued in memory beside the first
    // one.
    EXPECT_EQ(coordinator->queue().size(), 2);
}

TEST_F(NativeGroupCaptureCoordinatorTest, AJournalThatCannotBeClearedIsUnavailable)
{
    signIn(QStringLiteral("u1"));
    // Set only after the first sign-in, so the one drop checked below comes from the second.
    journal->failClear = true;
    signIn(QStringLiteral("u1"), 2); // signing in again discards the journal
    EXPECT_EQ(drops, QStringList { QStringLiteral("journal_unavailable") });
    EXPECT_EQ(coordinator->deliveryWarning(), kWarning);
}

} // namespace
