/*
 * Checks how a container builds, caches, rebuilds and disposes the values of synchronous
 * providers. Factories at namespace scope read global inputs such as gSource and record their runs
 * in gLog and gContainerBuilds; a test changes an input, invalidates a provider and compares
 * values, build counts and log. As these globals outlive a test, each test resets the ones it
 * relies on before it makes a container. Disposal of unused values is observed after draining the
 * event loop.
 */
#include "providers/provider.h"
#include "providers/provider_container.h"
#include "providers/provider_family.h"

#include "support/run_task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHash>
#include <QObject>

#include <map>
#include <optional>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

std::vector<std::string> gLog;
std::map<std::string, int> gContainerBuilds;
// Plain input the container knows nothing about: changing it has no effect until sourceProvider is
// invalidated and built again.
int gSource = 0;

// Counts a run of a factory and returns its number, 1 for the first run after the map was cleared.
int built(const std::string &name)
{
    return ++gContainerBuilds[name];
}

// Logs every build and, in reverse order, both of its dispose callbacks.
void trace(Ref &ref, const std::string &name)
{
    // Fixed at build time and captured by value, so a dispose line names the build it belongs to
    // even after a later build has raised the counter.
    const std::string build = name + "#" + std::to_string(built(name));
    gLog.push_back("build " + build);
    ref.onDispose([build] { gLog.push_back("dispose " + build + " first"); });
    ref.onDispose([build] { gLog.push_back("dispose " + build + " second"); });
}

// Counts its living instances, which shows whether a container has really let go of a value.
// Copying is deleted, so each counted object came from the constructor that increments.
struct Tracked {
    static inline int live = 0;
    Tracked() { ++live; }
    ~Tracked() { --live; }
    Tracked(const Tracked &) = delete;
    Tracked &operator=(const Tracked &) = delete;
};

// constinit: a descriptor whose factory captures nothing is a constant; none of them runs code at start-up.
constinit const Provider<int> sourceProvider("sourceProvider", [](Ref &) {
    built("source");
    return gSource;
});

// A descriptor is a literal type (C++20 lets a constexpr function return nothing else), so a descriptor made by
// autoDispose, which returns it by value, is a constant expression for GCC as for clang.
constexpr bool autoDisposeDescriptorsAreConstants()
{
    const auto provider = Provider<int>::autoDispose("constantProvider", [](Ref &) { return 1; });
    const auto family = ProviderFamily<int, int>::autoDispose("constantFamily", [](Ref &, const int &id) { return id; });
    return provider.isAutoDispose() && family.isAutoDispose();
}
// Evaluated by the compiler, so a descriptor that stops being a constant breaks the build and not
// a test at run time.
static_assert(autoDisposeDescriptorsAreConstants());

const Provider<int> doubledProvider("doubledProvider", [](Ref &ref) {
    // Watched before trace runs, so a build is logged only once the source value has been
    // obtained.
    const int value = ref.watch(sourceProvider) * 2;
    trace(ref, "doubled");
    return value;
});

const Provider<int> rootProvider("rootProvider", [](Ref &ref) {
    trace(ref, "root");
    return 1;
});
const Provider<int> middleProvider("middleProvider", [](Ref &ref) {
    // Logged before root is watched. The registration of the dispose callbacks thus also comes
    // before the dependency is built.
    trace(ref, "middle");
    return ref.watch(rootProvider) + 1;
});
const Provider<int> leafProvider("leafProvider", [](Ref &ref) {
    trace(ref, "leaf");
    return ref.watch(middleProvider) + 1;
});
const Provider<int> otherProvider("otherProvider", [](Ref &ref) {
    trace(ref, "other");
    return 0;
});

TEST(ProviderContainerTest, WatcherRebuildsOnlyWhenTheWatchedValueChanges)
{
    gLog.clear();
    gContainerBuilds.clear();
    gSource = 1;
    ProviderContainer container;
    // First build of both: the source gives 1 and the watcher doubles it to 2.
    EXPECT_EQ(container.read(doubledProvider), 2);

    // Rebuilt to an equal value: the watcher keeps its value and its build.
    container.invalidate(sourceProvider);
    EXPECT_EQ(container.read(doubledProvider), 2);
    // The source did run again, which proves the invalidation took effect; doubled stays at one
    // build because 1 equals 1.
    EXPECT_EQ(gContainerBuilds["source"], 2);
    EXPECT_EQ(gContainerBuilds["doubled"], 1);

    gSource = 5;
    container.invalidate(sourceProvider);
    // 5 * 2 = 10, reached through the second build of doubled and the third of the source.
    EXPECT_EQ(container.read(doubledProvider), 10);
    EXPECT_EQ(gContainerBuilds["doubled"], 2);
    // The old value's callbacks run, last registered first, before the factory runs again.
    EXPECT_THAT(
        gLog, ElementsAre("build doubled#1", "dispose doubled#1 second", "dispose doubled#1 first", "build doubled#2"));
}

TEST(ProviderContainerTest, ListenerGetsPreviousAndNextUntilClosed)
{
    gSource = 1;
    ProviderContainer container;
    std::vector<std::pair<std::optional<int>, int>> calls;
    std::vector<int> nextOnly;
    auto subscription = container.listen(
        doubledProvider,
        [&](const std::optional<int> &previous, const int &next) { calls.emplace_back(previous, next); }, true);
    // Without the final true, nothing is delivered at registration, so nextOnly starts empty while
    // calls already has one entry with no previous value.
    auto plain = container.listen(doubledProvider, [&](int next) { nextOnly.push_back(next); });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(std::optional<int>(), 2));

    gSource = 2;
    container.invalidate(sourceProvider); // listened: rebuilt before the call returns
    container.invalidate(sourceProvider); // equal value: nobody hears of it
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], std::make_pair(std::optional<int>(2), 4));
    EXPECT_THAT(nextOnly, ElementsAre(4));

    // Closing one subscription must not affect the other: the change to 3 reaches plain as 6 and
    // leaves calls at two entries.
    subscription.close();
    EXPECT_FALSE(subscription.isOpen());
    gSource = 3;
    container.invalidate(sourceProvider);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_THAT(nextOnly, ElementsAre(4, 6));
}

TEST(ProviderContainerTest, DestructionDisposesDependentsFirstThenLatestFirst)
{
    gLog.clear();
    gContainerBuilds.clear();
    {
        ProviderContainer container;
        (void)container.read(rootProvider);
        (void)container.read(otherProvider);
        (void)container.read(leafProvider); // created before middle, but depends on it
        // Drops the build lines while the container is still alive, so what the log holds after
        // the block comes from its destruction.
        gLog.clear();
    }
    // Creation began in the order root, other, leaf, middle. Pure reverse order would dispose
    // middle before leaf, but leaf watches middle and has to go first; after that other goes
    // before root because it was made later.
    EXPECT_THAT(gLog,
        ElementsAre("dispose leaf#1 second", "dispose leaf#1 first", "dispose middle#1 second",
            "dispose middle#1 first", "dispose other#1 second", "dispose other#1 first", "dispose root#1 second",
            "dispose root#1 first"));
}

// An argument type with two fields, which a family can use as a key because it has both equality
// and a qHash overload.
struct PageKey {
    QString cursor;
    QString direction;
    bool operator==(const PageKey &) const = default;
};

// Hashes the same two fields that equality compares. If a field is added to one, the other must
// follow, or equal keys could hash differently and a cached value would not be found.
size_t qHash(const PageKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.cursor, key.direction);
}

constinit const ProviderFamily<QString, int> labelFamily("labelFamily", [](Ref &, const int &id) {
    // One counter for all arguments, so the test reads the total number of builds in the family.
    built("label");
    return QStringLiteral("label-%1").arg(id);
});

constinit const auto pageFamily = ProviderFamily<QString, PageKey>::autoDispose(
    "pageFamily", [](Ref &, const PageKey &key) -> QString { return key.direction + QLatin1Char(':') + key.cursor; });

TEST(ProviderContainerTest, FamilyKeepsOneValuePerArgument)
{
    gContainerBuilds.clear();
    ProviderContainer container;
    EXPECT_EQ(container.read(labelFamily(1)), QStringLiteral("label-1"));
    EXPECT_EQ(container.read(labelFamily(2)), QStringLiteral("label-2"));
    EXPECT_EQ(container.read(labelFamily(1)), QStringLiteral("label-1"));
    // Three reads but two builds: the second read of argument 1 is served from the cached value.
    EXPECT_EQ(gContainerBuilds["label"], 2);

    container.invalidate(labelFamily(1));
    (void)container.read(labelFamily(1));
    (void)container.read(labelFamily(2));
    // Invalidating one member rebuilds that member alone, 2 + 1 = 3.
    EXPECT_EQ(gContainerBuilds["label"], 3);

    // Invalidating the family itself reaches both members, so the next two reads bring the count
    // from 3 to 5.
    container.invalidate(labelFamily);
    (void)container.read(labelFamily(1));
    (void)container.read(labelFamily(2));
    EXPECT_EQ(gContainerBuilds["label"], 5);

    // A record key: equal records share a value, and the member goes when unused.
    const PageKey key { QStringLiteral("c1"), QStringLiteral("incoming") };
    EXPECT_EQ(container.read(pageFamily(key)), QStringLiteral("incoming:c1"));
    EXPECT_TRUE(container.exists(pageFamily(PageKey { QStringLiteral("c1"), QStringLiteral("incoming") })));
    // The same cursor with another direction is a different key, so both fields take part in the
    // lookup.
    EXPECT_FALSE(container.exists(pageFamily(PageKey { QStringLiteral("c1"), QStringLiteral("outgoing") })));
    // Nobody listens to the member, so it goes once pending events have run, not directly after
    // the read.
    testsupport::drainEvents();
    EXPECT_FALSE(container.exists(pageFamily(key)));
}

TEST(ProviderContainerTest, OverridesReplaceValuesFactoriesAndFamilies)
{
    gContainerBuilds.clear();
    // The three forms side by side: a fixed value, another factory, and another factory for a
    // whole family.
    ProviderContainer container({
        sourceProvider.overrideWithValue(21),
        rootProvider.overrideWith([](Ref &) { return 100; }),
        labelFamily.overrideWith([](Ref &, const int &id) { return QStringLiteral("fake-%1").arg(id); }),
    });
    EXPECT_EQ(container.read(doubledProvider), 42); // dependents see the override
    // Only root is replaced; middle and leaf run their own factories on top of it: 100 + 1 + 1 =
    // 102.
    EXPECT_EQ(container.read(leafProvider), 102);
    EXPECT_EQ(container.read(labelFamily(7)), QStringLiteral("fake-7"));
    // Zero builds show that an override takes the place of the original factory and does not run
    // after it.
    EXPECT_EQ(gContainerBuilds["source"], 0);
    EXPECT_EQ(gContainerBuilds["label"], 0);

    // Two overrides of one provider contradict each other, so construction throws and neither of
    // them silently wins.
    EXPECT_THROW(ProviderContainer({ sourceProvider.overrideWithValue(1), sourceProvider.overrideWithValue(2) }),
        std::logic_error);
}

// The test changes its two fields one at a time; the selections must compare the chosen field, not
// the whole record.
struct Profile {
    QString name;
    int score = 0;
    bool operator==(const Profile &) const = default;
};

Profile gProfile;

const Provider<Profile> profileProvider("profileProvider", [](Ref &) { return gProfile; });

const Provider<QString> greetingProvider("greetingProvider", [](Ref &ref) -> QString {
    built("greeting");
    // Watches the name alone, so a change of score has to leave this value and its build count
    // untouched.
    return QStringLiteral("hi ") + ref.watch(select(profileProvider, &Profile::name));
});

TEST(ProviderContainerTest, SelectionRebuildsAndNotifiesOnlyWhenTheSelectedValueChanges)
{
    gContainerBuilds.clear();
    gProfile = { QStringLiteral("ann"), 1 };
    ProviderContainer container;
    std::vector<std::pair<std::optional<int>, int>> scores;
    // Registered without an immediate call, so scores stays empty until the score really changes.
    auto subscription = container.listen(select(profileProvider, [](const Profile &profile) { return profile.score; }),
        [&](const std::optional<int> &previous, const int &next) { scores.emplace_back(previous, next); });
    EXPECT_EQ(container.read(greetingProvider), QStringLiteral("hi ann"));
    EXPECT_EQ(container.read(select(profileProvider, &Profile::score)), 1);

    // The profile is now unequal to the old one, but its name is not: the score listener hears 1
    // to 2 while greeting keeps its first build.
    gProfile.score = 2;
    container.invalidate(profileProvider);
    EXPECT_EQ(container.read(greetingProvider), QStringLiteral("hi ann"));
    EXPECT_EQ(gContainerBuilds["greeting"], 1);

    gProfile.name = QStringLiteral("bo");
    container.invalidate(profileProvider);
    EXPECT_EQ(container.read(greetingProvider), QStringLiteral("hi bo"));
    EXPECT_EQ(gContainerBuilds["greeting"], 2);
    // Still one entry, so the later change of name did not reach the score listener.
    EXPECT_THAT(scores, ElementsAre(std::make_pair(std::optional<int>(1), 2)));
}

// Held outside the factory so that the test decides when the value may go. Each build of
// cachedProvider assigns a new link here.
KeepAliveLink gLink;

constinit const auto trackedProvider = Provider<std::shared_ptr<Tracked>>::autoDispose("trackedProvider", [](Ref &ref) {
    trace(ref, "tracked");
    return std::make_shared<Tracked>();
});

// Uses the tracked value only by watching it, which makes it a link in a chain: subscription, this
// provider, trackedProvider.
const auto trackedUserProvider = Provider<int>::autoDispose("trackedUserProvider", [](Ref &ref) {
    (void)ref.watch(trackedProvider);
    return 1;
});

const auto cachedProvider = Provider<std::shared_ptr<Tracked>>::autoDispose("cachedProvider", [](Ref &ref) {
    gLink = ref.keepAlive();
    return std::make_shared<Tracked>();
});

TEST(ProviderContainerTest, AutoDisposeValueGoesWithItsLastUserAndComesBackOnRead)
{
    gContainerBuilds.clear();
    gLog.clear();
    ProviderContainer container;
    {
        // The listener does nothing; its subscription is what keeps the chain alive until the end
        // of the block.
        auto subscription = container.listen(trackedUserProvider, [](int) {});
        // Gives disposal a chance to happen while the subscription is open, so the checks below
        // show that the value was kept and not just that it was not yet collected.
        testsupport::drainEvents();
        EXPECT_TRUE(container.exists(trackedProvider)); // kept by its watcher
        EXPECT_EQ(Tracked::live, 1);
    }
    // One drain has to clear the whole chain: the user loses its listener, and only its removal
    // leaves the tracked value without a watcher.
    testsupport::drainEvents();
    EXPECT_FALSE(container.exists(trackedUserProvider));
    EXPECT_FALSE(container.exists(trackedProvider));
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_THAT(gLog, ElementsAre("build tracked#1", "dispose tracked#1 second", "dispose tracked#1 first"));

    // A plain read builds it again and lets it go after the event.
    EXPECT_NE(container.read(trackedProvider), nullptr);
    // The second build shows that the read made a new object; the counter goes on from the first
    // build, as it is not tied to the value's life.
    EXPECT_EQ(gContainerBuilds["tracked"], 2);
    testsupport::drainEvents();
    EXPECT_FALSE(container.exists(trackedProvider));
    EXPECT_EQ(Tracked::live, 0);
}

TEST(ProviderContainerTest, KeepAliveLinkHoldsAnUnusedValueUntilClosed)
{
    ProviderContainer container;
    (void)container.read(cachedProvider);
    // There is neither a listener nor a watcher at this point, so without the link the value would
    // be gone after this drain.
    testsupport::drainEvents();
    EXPECT_TRUE(container.exists(cachedProvider));
    EXPECT_TRUE(gLink.isOpen());

    // Closing the link removes the last hold, but the value goes when events run and not within
    // this call.
    gLink.close();
    testsupport::drainEvents();
    EXPECT_FALSE(container.exists(cachedProvider));
    EXPECT_EQ(Tracked::live, 0);
}

TEST(ProviderContainerTest, ContextBoundListenerEndsWithItsContext)
{
    ProviderContainer container;
    auto context = std::make_unique<QObject>();
    int calls = 0;
    // Bound to the QObject given first, so no subscription is kept here; the test ends it by
    // destroying that object. The final true gives the one call counted below.
    container.listen(
        context.get(), trackedProvider, [&](const std::shared_ptr<Tracked> &) { ++calls; }, true);
    EXPECT_EQ(calls, 1);
    testsupport::drainEvents();
    EXPECT_TRUE(container.exists(trackedProvider));

    // Nothing is closed by hand. The listener must end with its context, which leaves the
    // auto-dispose value unused.
    context.reset();
    testsupport::drainEvents();
    EXPECT_FALSE(container.exists(trackedProvider));
    EXPECT_EQ(Tracked::live, 0);
}

const Provider<int> topProvider("topProvider", [](Ref &) { return gSource; });
const Provider<int> leftProvider("leftProvider", [](Ref &ref) { return ref.watch(topProvider) + 1; });
const Provider<int> rightProvider("rightProvider", [](Ref &ref) { return ref.watch(topProvider) * 10; });
// Depends on topProvider along two paths, so one change at the top reaches it twice.
const Provider<int> bottomProvider("bottomProvider", [](Ref &ref) {
    built("bottom");
    return ref.watch(leftProvider) + ref.watch(rightProvider);
});

TEST(ProviderContainerTest, DiamondRebuildsTheBottomOnce)
{
    // With a listener the rebuild happens inside invalidate, without one it waits for the next
    // read. Both ways have to avoid a double build.
    for (const bool listened : { true, false }) {
        SCOPED_TRACE(listened ? "listened" : "read");
        gContainerBuilds.clear();
        gSource = 1;
        ProviderContainer container;
        std::vector<int> heard;
        // Empty unless the listened case assigns it. Declared after the container and heard, it is
        // closed before either is destroyed.
        ProviderSubscription subscription;
        if (listened)
            subscription = container.listen(bottomProvider, [&](int next) { heard.push_back(next); });
        EXPECT_EQ(container.read(bottomProvider), 12);

        gSource = 2;
        container.invalidate(topProvider);
        // 1 gives (1 + 1) + 1 * 10 = 12 and 2 gives (2 + 1) + 2 * 10 = 23. A bottom built after
        // just one side had changed would show 13 or 22.
        EXPECT_EQ(container.read(bottomProvider), 23);
        EXPECT_EQ(gContainerBuilds["bottom"], 2);
        if (listened) {
            // A single entry shows that no mixed intermediate value was announced.
            EXPECT_THAT(heard, ElementsAre(23));
        }
    }
}

// Declared ahead so that cycleBProvider can name it before its definition. The lambdas use the
// names only when they run, after both objects exist.
extern const Provider<int> cycleAProvider;
const Provider<int> cycleBProvider("cycleBProvider", [](Ref &ref) { return ref.watch(cycleAProvider) + 1; });
const Provider<int> cycleAProvider("cycleAProvider", [](Ref &ref) { return ref.watch(cycleBProvider) + 1; });
// Uses read where the other two use watch, so a cycle has to be detected for either way of getting
// a value.
const Provider<int> selfProvider("selfProvider", [](Ref &ref) { return ref.read(selfProvider); });

TEST(ProviderContainerTest, ReadingAProviderInsideItsOwnBuildThrows)
{
    ProviderContainer container;
    try {
        (void)container.read(cycleAProvider);
        // FAIL leaves the test at once; it is reached only if the read returned a value.
        FAIL() << "no cycle reported";
    } catch (const std::logic_error &error) {
        // The path begins and ends with the provider that was read first, so the message shows the
        // whole loop.
        EXPECT_THAT(error.what(), HasSubstr("provider cycle: cycleAProvider -> cycleBProvider -> cycleAProvider"));
    }
    EXPECT_THROW((void)container.read(selfProvider), std::logic_error);
    EXPECT_THROW((void)container.read(cycleBProvider), std::logic_error); // the failure stays until rebuilt
}

std::vector<int> gHeard;
// Keeps a copy of the Ref beyond its factory, which lets the test see how it behaves once its
// build is over.
std::optional<Ref> gKeptRef;

const Provider<int> observerProvider("observerProvider", [](Ref &ref) {
    gKeptRef = ref;
    // Listening, unlike watching, does not make observerProvider depend on the source: a change
    // calls the lambda and leaves the value 0 and its build alone.
    ref.listen(sourceProvider, [](int next) { gHeard.push_back(next); });
    return 0;
});

TEST(ProviderContainerTest, RefListenAndRefEndWithTheBuild)
{
    gHeard.clear();
    gSource = 1;
    ProviderContainer container;
    (void)container.read(observerProvider);
    // Fatal, because the rest of the test dereferences the optional.
    ASSERT_TRUE(gKeptRef && gKeptRef->mounted());

    gSource = 2;
    container.invalidate(sourceProvider);
    EXPECT_THAT(gHeard, ElementsAre(2));

    // Invalidation ends the build straight away, before any rebuild: the Ref is unmounted and
    // refuses to read.
    container.invalidate(observerProvider); // not rebuilt yet: nobody reads it
    EXPECT_FALSE(gKeptRef->mounted());
    EXPECT_THROW((void)gKeptRef->read(sourceProvider), std::logic_error);
    gSource = 3;
    container.invalidate(sourceProvider);
    EXPECT_THAT(gHeard, ElementsAre(2)); // its listener went with the build

    (void)container.read(observerProvider);
    // The read above started a new build with a listener of its own. The 4 is heard, while the 3
    // set in between is missing for good.
    gSource = 4;
    container.invalidate(sourceProvider);
    EXPECT_THAT(gHeard, ElementsAre(2, 4));
    // The Ref sits in a global, so it is dropped here, before the container goes at the end of the
    // test.
    gKeptRef.reset();
}

// Invalidates itself in its first build only. The second build leaves itself alone, so the value
// settles at 2 and does not rebuild without end.
const Provider<int> settlingProvider("settlingProvider", [](Ref &ref) {
    const int build = built("settling");
    if (build == 1)
        ref.invalidateSelf(); // e.g. a holder it read changed while it was building
    return build;
});
const Provider<int> settlingUserProvider(
    "settlingUserProvider", [](Ref &ref) { return ref.watch(settlingProvider) * 10; });

TEST(ProviderContainerTest, ValueInvalidatedDuringItsBuildIsBuiltAgainForItsWatchers)
{
    gContainerBuilds.clear();
    ProviderContainer container;
    std::vector<int> heard;
    auto subscription = container.listen(
        settlingUserProvider, [&](int next) { heard.push_back(next); }, true);
    // The immediate call delivers 1 * 10 = 10 from the first build, and the rebuild brings 2 * 10
    // = 20, both before listen returns.
    EXPECT_THAT(heard, ElementsAre(10, 20));
    EXPECT_EQ(container.read(settlingProvider), 2);
}

// Switches the failure of flakyProvider. Like gSource it is invisible to the container, so
// clearing it alone changes nothing.
bool gFail = true;

const Provider<int> flakyProvider("flakyProvider", [](Ref &) {
    if (gFail)
        throw std::runtime_error("boom");
    return 1;
});
const Provider<int> flakyUserProvider("flakyUserProvider", [](Ref &ref) { return ref.watch(flakyProvider) + 1; });

TEST(ProviderContainerTest, FactoryFailureIsRethrownUntilRebuilt)
{
    gFail = true;
    ProviderContainer container;
    // The exception crosses from flakyProvider through its watcher with its type intact.
    EXPECT_THROW((void)container.read(flakyUserProvider), std::runtime_error);
    gFail = false;
    // The cause is gone, but the failed build is cached like a value and the factory is not tried
    // again by a mere read.
    EXPECT_THROW((void)container.read(flakyUserProvider), std::runtime_error);
    // Refresh builds anew and returns the result. The watcher's stored failure has to go as well,
    // so its next read gives 1 + 1 = 2.
    EXPECT_EQ(container.refresh(flakyProvider), 1);
    EXPECT_EQ(container.read(flakyUserProvider), 2);
}

} // namespace
