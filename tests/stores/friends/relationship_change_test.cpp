/*
 * Checks which providers are rebuilt when a relationship change is published on the entity change
 * bus. Two probe providers register through RelationshipChange::reloadOn, one for all users and
 * one for user 5, and return a global build counter, so the value read tells how often each was
 * built.
 */
#include "stores/friends/relationship_change.h"

#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "providers/ref.h"

#include <gtest/gtest.h>

namespace {

int g_relationshipListBuilds = 0;
int g_relationshipUserBuilds = 0;

const Provider<int> relationshipListProvider("relationshipListProvider", [](Ref &ref) {
    RelationshipChange::reloadOn(ref);
    return ++g_relationshipListBuilds;
});

const Provider<int> relationshipUserProvider("relationshipUserProvider", [](Ref &ref) {
    RelationshipChange::reloadOn(ref, 5);
    return ++g_relationshipUserBuilds;
});

TEST(RelationshipChangeTest, ListsReloadOnEveryRelationshipChangeAndAUsersViewOnlyOnItsOwn)
{
    // The counters are globals and outlive the test, so a repeated run in one process would
    // otherwise not start at 1.
    g_relationshipListBuilds = 0;
    g_relationshipUserBuilds = 0;
    ProviderContainer container;
    EXPECT_EQ(container.read(relationshipListProvider), 1);
    EXPECT_EQ(container.read(relationshipUserProvider), 1);
    EntityChangeBus &bus = *container.read(entityChangeBusProvider);

    struct Row {
        const char *what;
        EntityChange change;
        int listBuilds;
        int userBuilds;
    };
    // The expected values are running totals, so the order of the rows matters: the list goes 2,
    // 3, 3 and the user's view 1, 2, 2.
    const Row rows[] = {
        { "another user's relationship", RelationshipChange::of(4), 2, 1 },
        { "this user's relationship", RelationshipChange::of(5), 3, 2 },
        { "another change of this user", EntityChange { EntityChange::kUser, QStringLiteral("5"), EntityChange::kFollowed, true }, 3, 2 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        bus.publish(row.change);
        EXPECT_EQ(container.read(relationshipListProvider), row.listBuilds);
        EXPECT_EQ(container.read(relationshipUserProvider), row.userBuilds);
    }
}

} // namespace
