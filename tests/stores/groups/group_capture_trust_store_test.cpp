/*
 * Checks a store that gives back a group's capture context by its provider group id. The first
 * test drives a bare store. The second reads the store through a ProviderContainer whose session
 * identity comes from a mutable global, so assigning that global and then invalidating its
 * provider plays a new sign-in or a sign-out. The store object outlives such a change, while its
 * contexts go and its user id follows the identity.
 */
#include "stores/groups/group_capture_trust_store.h"

#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/groups/group_capture_providers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

GroupCaptureContext trustedContext(const QString &groupId, qint64 chatGroupId = 7)
{
    GroupCaptureContext context;
    context.chatGroupId = chatGroupId;
    context.providerGroupId = groupId;
    context.membershipId = QStringLiteral("ms");
    context.imGroupBindingId = QStringLiteral("bind");
    context.trustedSenderAccounts = { QStringLiteral("bot") };
    return context;
}

TEST(GroupCaptureTrustStoreTest, RemembersOnlyUsableContextsByProviderGroupId)
{
    GroupCaptureTrustStore store;
    GroupCaptureContext withoutMembership = trustedContext(QStringLiteral("g1"));
    // Only the membership id is taken away, so the failed lookup below comes down to that one
    // field.
    withoutMembership.membershipId.clear();
    store.remember(withoutMembership);
    EXPECT_FALSE(store.contextFor(QStringLiteral("g1")));

    store.remember(trustedContext(QStringLiteral("g1"), 7));
    store.remember(trustedContext(QStringLiteral("g1"), 8)); // a newer context replaces the earlier one
    store.remember(trustedContext(QStringLiteral("g2")));
    EXPECT_EQ(store.contextFor(QStringLiteral("g1"))->chatGroupId, 8);
    EXPECT_FALSE(store.contextFor(QStringLiteral("g3")));

    store.clear();
    EXPECT_FALSE(store.contextFor(QStringLiteral("g2")));
}

SessionIdentity g_trustStoreIdentity;
// Hands out the global's value at the moment it is computed. Assigning the global alone changes
// nothing for the container; invalidate() has to follow.
const Provider<SessionIdentity> trustStoreIdentitySource(
    "trustStoreIdentitySource", [](Ref &) { return g_trustStoreIdentity; });

TEST(GroupCaptureTrustStoreTest, EverySessionIdentityEmptiesTheStoreAndSetsItsUser)
{
    g_trustStoreIdentity = SessionIdentity { 1, QStringLiteral("u1") };
    ProviderContainer container(
        { sessionIdentityProvider.overrideWith([](Ref &ref) { return ref.watch(trustStoreIdentitySource); }) });
    const std::shared_ptr<GroupCaptureTrustStore> store = container.read(groupCaptureTrustStoreProvider);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->currentUserId(), QStringLiteral("u1"));
    store->remember(trustedContext(QStringLiteral("g1")));

    // The same user signing in again is a new identity: contexts of the old session are not trusted.
    g_trustStoreIdentity = SessionIdentity { 2, QStringLiteral("u1") };
    container.invalidate(trustStoreIdentitySource);
    // The new identity is given its event turns before the store is looked at.
    testsupport::drainEvents();
    EXPECT_EQ(container.read(groupCaptureTrustStoreProvider), store);
    EXPECT_FALSE(store->contextFor(QStringLiteral("g1")));
    EXPECT_EQ(store->currentUserId(), QStringLiteral("u1"));

    store->remember(trustedContext(QStringLiteral("g1")));
    // An identity without a user id empties the store as well, and currentUserId() becomes nullopt
    // instead of staying at "u1".
    g_trustStoreIdentity = SessionIdentity { 3, std::nullopt };
    container.invalidate(trustStoreIdentitySource);
    testsupport::drainEvents();
    EXPECT_FALSE(store->contextFor(QStringLiteral("g1")));
    EXPECT_EQ(store->currentUserId(), std::nullopt);
}

} // namespace
