/*
 * Tests how paged stores follow two things outside themselves: entity changes published on the
 * container's bus, and the session identity. A store is connected either by followChanges() or by
 * one of the forms of bindPagedStore(), which differ in what they follow and for how long. Each
 * store loads from a ScriptedSource, where a request stays open until the test answers it by its
 * index. A new identity takes three steps in order: set the global, invalidate its provider, drain
 * the events.
 */
#include "paged_store_fixture.h"

#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_store_binding.h"

#include <gtest/gtest.h>

using namespace pagedtest;

namespace {

// The provider reads this value only when it is computed, so an assignment alone changes nothing
// until the provider is invalidated. Tests share it, so each one that needs it sets it first.
SessionIdentity g_pagedBindingIdentity;
const Provider<SessionIdentity> pagedBindingIdentityProvider(
    "pagedBindingIdentityProvider", [](Ref &) { return g_pagedBindingIdentity; });

TEST(EntityChangeBusTest, TwoStoresApplyOneChangeFromTheProcessBus)
{
    ProviderContainer container;
    const std::shared_ptr<EntityChangeBus> bus = container.read(entityChangeBusProvider);
    ASSERT_EQ(bus, container.read(entityChangeBusProvider)) << "one bus per process";

    // The sources are declared before the stores that load from them, so they are destroyed after
    // them.
    ScriptedSource feedSource;
    ScriptedSource profileSource;
    auto feed = makeStore(feedSource);
    auto profile = makeStore(profileSource);
    feed->followChanges(*bus);
    profile->followChanges(*bus);
    feed->start();
    profile->start();
    feedSource.answer(0, postPage({ "p1", "p2" }, std::nullopt));
    profileSource.answer(0, postPage({ "p2" }, std::nullopt));

    // One publish reaches both stores. Post p2 is at index 1 in one and index 0 in the other, so
    // it is found by id and not by position.
    bus->publish(EntityChange { EntityChange::kPost, "p2", EntityChange::kLiked, 7 });
    EXPECT_EQ(pagedItem<Post>(*feed, 1)->likes, 7);
    EXPECT_EQ(pagedItem<Post>(*profile, 0)->likes, 7);
    EXPECT_EQ(pagedItem<Post>(*feed, 0)->likes, 0);

    profile.reset();
    EXPECT_EQ(bus->subscriberCount(), 1) << "a store that is gone stops listening";
    // The change names a user, yet it acts on the posts: blocking u-p1 takes p1 out of the feed
    // and leaves p2.
    bus->publish(EntityChange { EntityChange::kUser, "u-p1", EntityChange::kBlocked, true });
    EXPECT_EQ(shownIds(*feed), QStringList { "p2" });
}

TEST(EntityChangeBusTest, ABoundStoreFollowsTheSessionIdentityAndTheBus)
{
    g_pagedBindingIdentity = SessionIdentity { 1, QStringLiteral("u1") };
    ScriptedSource source;
    auto store = makeStore(source);
    // The store is captured by value, so the test can go on using it. Binding happens when the
    // provider is first read, and it also starts the store: one request is open without a call to
    // start().
    const Provider<std::shared_ptr<PagedStore>> storeProvider("pagedBoundStore", [store](Ref &ref) {
        bindPagedStore(ref, *store);
        return store;
    });
    // The session identity is made to watch the test's own provider, so invalidating that one
    // passes the new value on to whatever follows the session.
    ProviderContainer container({ sessionIdentityProvider.overrideWith(
        [](Ref &ref) { return ref.watch(pagedBindingIdentityProvider); }) });
    (void)container.read(storeProvider);
    ASSERT_EQ(source.count(), 1);
    source.answer(0, postPage({ "a" }, std::nullopt));

    container.read(entityChangeBusProvider)->publish(EntityChange { EntityChange::kPost, "a", EntityChange::kLiked, 2 });
    EXPECT_EQ(pagedItem<Post>(*store, 0)->likes, 2);

    g_pagedBindingIdentity = SessionIdentity { 2, QStringLiteral("u2") };
    container.invalidate(pagedBindingIdentityProvider);
    testsupport::drainEvents();
    // The old user's items go as soon as the identity changes, before the second request has been
    // answered.
    EXPECT_EQ(store->count(), 0);
    ASSERT_EQ(source.count(), 2);
    source.answer(1, postPage({ "b" }, std::nullopt));
    EXPECT_EQ(shownIds(*store), QStringList { "b" });
}

// A screen holder's store follows the container's identity only while the holder keeps the subscription, and
// applies the bus's changes only when it was bound with the bus.
TEST(EntityChangeBusTest, AHolderBoundStoreFollowsTheIdentityWhileItKeepsTheSubscription)
{
    g_pagedBindingIdentity = SessionIdentity { 1, QStringLiteral("u1") };
    ProviderContainer container({ sessionIdentityProvider.overrideWith(
        [](Ref &ref) { return ref.watch(pagedBindingIdentityProvider); }) });
    const std::shared_ptr<EntityChangeBus> bus = container.read(entityChangeBusProvider);
    ScriptedSource source;
    auto followed = makeStore(source);
    // The returned subscription is what keeps the store following the container, so it has to be
    // held.
    ProviderSubscription session = bindPagedStore(*followed, container);
    ScriptedSource fixedSource;
    auto fixed = makeStore(fixedSource);
    // This form takes one identity as a plain value, so later changes in the container don't reach
    // the store.
    bindPagedStore(*fixed, container.read(sessionIdentityProvider));
    // Unlike the store bound inside a provider, these are started by the test.
    followed->start();
    fixed->start();
    source.answer(0, postPage({ "a" }, std::nullopt));
    fixedSource.answer(0, postPage({ "a" }, std::nullopt));
    bus->publish(EntityChange { EntityChange::kPost, "a", EntityChange::kLiked, 2 });
    EXPECT_EQ(pagedItem<Post>(*followed, 0)->likes, 0) << "bound without the bus";

    g_pagedBindingIdentity = SessionIdentity { 2, QStringLiteral("u2") };
    container.invalidate(pagedBindingIdentityProvider);
    testsupport::drainEvents();
    EXPECT_EQ(followed->count(), 0);
    ASSERT_EQ(source.count(), 2);
    source.answer(1, postPage({ "b" }, std::nullopt));
    EXPECT_EQ(shownIds(*followed), QStringList { "b" });
    EXPECT_EQ(shownIds(*fixed), QStringList { "a" }) << "a store bound to one identity keeps to it";

    // After closing, the third identity neither clears the list nor causes a request: the count
    // stays at 2.
    session.close();
    g_pagedBindingIdentity = SessionIdentity { 3, QStringLiteral("u3") };
    container.invalidate(pagedBindingIdentityProvider);
    testsupport::drainEvents();
    EXPECT_EQ(shownIds(*followed), QStringList { "b" });
    EXPECT_EQ(source.count(), 2);

    ScriptedSource busSource;
    auto withBus = makeStore(busSource);
    // The optional bus is the one difference from the fixed store above, and with it the like
    // arrives.
    bindPagedStore(*withBus, container.read(sessionIdentityProvider), bus.get());
    withBus->start();
    busSource.answer(0, postPage({ "c" }, std::nullopt));
    bus->publish(EntityChange { EntityChange::kPost, "c", EntityChange::kLiked, 5 });
    EXPECT_EQ(pagedItem<Post>(*withBus, 0)->likes, 5);
}

} // namespace
