/*
 * Exercises holders that keep a value and signal its changes, the providers that build and watch
 * them inside a container, and the broadcast that passes values to subscribers. Counter and Loader
 * are thin holders that expose the state changes of their bases, and the label provider watches a
 * counter so that rebuilds can be seen. Tests share the live count, the build count and the loader
 * gate, so a test that depends on one of the last two resets it first. Where a replaced holder is
 * released late, events are drained before the live count is compared.
 */
#include "providers/async_state_holder.h"
#include "providers/broadcast.h"
#include "providers/notifier_provider.h"
#include "providers/provider_container.h"
#include "providers/state_holder.h"

#include "support/run_task.h"
#include "test_gate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

// Counts its own live instances, so a test can tell when a container has really let go of a holder
// and not merely stopped reading it.
class Counter final : public StateHolder<int> {
public:
    static inline int live = 0;

    explicit Counter(int start = 0)
        : StateHolder<int>(start)
    {
        ++live;
    }
    ~Counter() override { --live; }

    void set(int value) { setState(value); }
};

class Loader final : public AsyncStateHolder<QString> {
public:
    // The result tells whether this load's outcome was published: true even for a failure, false
    // when a newer load or the holder's destruction overtook it.
    QCoro::Task<bool> run(QCoro::Task<QString> task) { return load(std::move(task)); }
    // Discards the returned task: a QCoro task starts at once and runs on without its Task object,
    // so the load still completes.
    void start(QCoro::Task<QString> task) { load(std::move(task), Previous::Drop); }
};

int gLabelBuilds = 0;
TestGate<QString> gLoaderGate;

// constinit: holder descriptors, whose state member is bound to the descriptor itself, are constants too.
constinit const NotifierProvider<Counter> counterProvider("counterProvider", [](Ref &) { return std::make_shared<Counter>(); });

// Watching ties the label to the counter's state: after set(5) the next read runs this builder
// again and gives "5". The build count shows how often that happens.
const Provider<QString> counterLabelProvider("counterLabelProvider", [](Ref &ref) -> QString {
    ++gLabelBuilds;
    return QString::number(ref.watch(counterProvider));
});

// The argument is the starting count, so counterFamily(2) holds 2 until it is set.
constinit const auto counterFamily = NotifierProviderFamily<Counter, int>::autoDispose(
    "counterFamily", [](Ref &, const int &start) { return std::make_shared<Counter>(start); });

// The load starts inside the builder, so the first reader already finds the holder loading. The
// gate is used at build time and must be in place before then.
const NotifierProvider<Loader> loaderProvider("loaderProvider", [](Ref &) {
    auto loader = std::make_shared<Loader>();
    loader->start(gLoaderGate.wait());
    return loader;
});

TEST(StateHolderTest, SignalsOncePerChangeAndHandsNewSubscribersTheCurrentState)
{
    Counter counter;
    int signals = 0;
    QObject::connect(&counter, &StateHolderBase::stateChanged, [&] { ++signals; });
    counter.set(1);
    counter.set(1);
    counter.set(2);
    // Three calls give two signals, since the repeated 1 changes nothing.
    EXPECT_EQ(signals, 2);

    std::vector<int> seen;
    auto context = std::make_unique<QObject>();
    // The callback runs at once with the current 2, then with 3; it ends with its context, so 4 is
    // not seen.
    counter.subscribe(context.get(), [&](int state) { seen.push_back(state); });
    counter.set(3);
    context.reset();
    counter.set(4);
    EXPECT_THAT(seen, ElementsAre(2, 3));
}

TEST(StateHolderTest, AsyncHolderPublishesOnlyTheLatestLoadAndSurvivesItsOwnDestruction)
{
    Loader loader;
    TestGate<QString> older;
    TestGate<QString> newer;
    auto first = loader.run(older.wait());
    EXPECT_TRUE(loader.state().isLoading());
    auto second = loader.run(newer.wait());

    // The gates open in reverse order, so the superseded load finishes last and its "old" must not
    // overwrite "new".
    newer.open(QStringLiteral("new"));
    older.open(QStringLiteral("old"));
    EXPECT_EQ(loader.state().value(), QStringLiteral("new"));
    EXPECT_FALSE(testsupport::runTask(std::move(first)));
    EXPECT_TRUE(testsupport::runTask(std::move(second)));

    TestGate<QString> failing;
    auto third = loader.run(failing.wait());
    EXPECT_TRUE(loader.state().isRefreshing());
    failing.fail("bad");
    // The failure counts as published. The error stands beside the earlier value, which is not
    // lost.
    EXPECT_TRUE(testsupport::runTask(std::move(third)));
    EXPECT_EQ(loader.state().errorMessage(), QStringLiteral("bad"));
    EXPECT_EQ(loader.state().value(), QStringLiteral("new"));

    auto doomed = std::make_unique<Loader>();
    TestGate<QString> late;
    auto orphan = doomed->run(late.wait());
    // The load is still suspended here. Opening the gate resumes it after its holder is gone, and
    // it must end with false without touching the holder.
    doomed.reset();
    late.open(QStringLiteral("late"));
    EXPECT_FALSE(testsupport::runTask(std::move(orphan)));
}

TEST(NotifierProviderTest, WatchersFollowTheStateAndInvalidationMakesANewHolder)
{
    gLabelBuilds = 0;
    {
        ProviderContainer container;
        std::vector<std::pair<std::optional<int>, int>> changes;
        auto subscription = container.listen(counterProvider,
            [&](const std::optional<int> &previous, int next) { changes.emplace_back(previous, next); });
        EXPECT_EQ(container.read(counterLabelProvider), QStringLiteral("0"));

        // Holding the old counter keeps its address from being reused, so the inequality below
        // proves a new object, and the later set(9) still has a valid target.
        const auto holder = container.read(counterProvider.notifier());
        holder->set(5);
        EXPECT_EQ(container.read(counterLabelProvider), QStringLiteral("5"));
        // One build gave "0" and one gave "5"; the change caused a single rebuild.
        EXPECT_EQ(gLabelBuilds, 2);

        container.invalidate(counterProvider);
        const auto replacement = container.read(counterProvider.notifier());
        EXPECT_NE(replacement, holder);
        EXPECT_EQ(container.read(counterLabelProvider), QStringLiteral("0"));

        holder->set(9); // the old holder no longer drives anything
        EXPECT_EQ(container.read(counterProvider), 0);
        EXPECT_THAT(
            changes, ElementsAre(std::make_pair(std::optional<int>(0), 5), std::make_pair(std::optional<int>(5), 0)));
    }
    // Replaced holders may be released only once events run, so the count is taken after draining.
    testsupport::drainEvents();
    EXPECT_EQ(Counter::live, 0);

    // Only the counter's builder is overridden; the label provider is untouched and follows the
    // replacement to "40".
    ProviderContainer faked({ counterProvider.overrideWith([](Ref &) { return std::make_shared<Counter>(40); }) });
    EXPECT_EQ(faked.read(counterLabelProvider), QStringLiteral("40"));
}

TEST(NotifierProviderTest, HolderReplacedFromInsideItsOwnSignalLivesUntilTheEventEnds)
{
    {
        ProviderContainer container;
        auto subscription = container.listen(counterProvider, [&](int next) {
            if (next == 1)
                container.invalidate(counterProvider); // while the old holder is still emitting
        });
        // A raw pointer, because a shared one would keep the old holder alive and spoil the counts
        // below. It dangles after the drain and must not be used there.
        Counter *holder = container.read(counterProvider.notifier()).get(); // owned by the container alone
        holder->set(1);
        EXPECT_EQ(container.read(counterProvider), 0);
        EXPECT_EQ(Counter::live, 2); // the old one goes after the event
        testsupport::drainEvents();
        EXPECT_EQ(Counter::live, 1);
    }
    EXPECT_EQ(Counter::live, 0);
}

TEST(NotifierProviderTest, HolderFamilyKeepsOneHolderPerArgumentAndDisposesThemUnused)
{
    {
        ProviderContainer container;
        auto first = container.listen(counterFamily(1), [](int) {});
        auto second = container.listen(counterFamily(2), [](int) {});
        // Equal arguments reach the same holder: this separate counterFamily(1) call changes the
        // one listened to above, while the holder for 2 keeps its state.
        container.read(counterFamily(1).notifier())->set(10);
        EXPECT_EQ(container.read(counterFamily(1)), 10);
        EXPECT_EQ(container.read(counterFamily(2)), 2);
        EXPECT_EQ(Counter::live, 2);

        first.close();
        second.close();
        testsupport::drainEvents();
        EXPECT_FALSE(container.exists(counterFamily(1).notifier()));
        EXPECT_EQ(Counter::live, 0);
    }
}

TEST(NotifierProviderTest, FutureAwaitsAnAsyncHolder)
{
    // An earlier gate could already be settled, and the loader would then never be seen loading.
    // The new one must be set before the container builds the loader.
    gLoaderGate = TestGate<QString>();
    ProviderContainer container;
    auto ready = container.future(loaderProvider);
    EXPECT_TRUE(container.read(loaderProvider).isLoading());
    gLoaderGate.open(QStringLiteral("ready"));
    EXPECT_EQ(testsupport::runTask(std::move(ready)), QStringLiteral("ready"));
}

TEST(BroadcastTest, ReachesSubscribersInOrderAndToleratesUnsubscribingDuringEmit)
{
    Broadcast<int> events;
    QObject context;
    auto shortLived = std::make_unique<QObject>();
    std::vector<std::string> got;
    // Declared ahead of the callbacks, which capture these by reference and disconnect through
    // them once they have been assigned.
    BroadcastConnection once;
    BroadcastConnection last;
    once = events.subscribe(&context, [&](int value) {
        got.push_back("once" + std::to_string(value));
        once.disconnect();
    });
    events.subscribe(&context, [&](int value) {
        got.push_back("first" + std::to_string(value));
        if (value == 2)
            last.disconnect(); // a later subscriber, mid-emit
    });
    events.subscribe(shortLived.get(), [&](int value) { got.push_back("short" + std::to_string(value)); });
    last = events.subscribe(&context, [&](int value) { got.push_back("last" + std::to_string(value)); });

    events.emit(1);
    shortLived.reset();
    events.emit(2);
    // The first emit reaches all four. Then "once" has left and the short-lived context is gone,
    // and "first" drops "last" before its turn, so 2 arrives once.
    EXPECT_THAT(got, ElementsAre("once1", "first1", "short1", "last1", "first2"));
    EXPECT_EQ(events.subscriberCount(), 1);
}

} // namespace
