/*
 * Tests the coordinator that turns follow and unfollow results into numbered events for the rest
 * of the app. A publish is accepted for a positive creator id and the live session identity; it
 * then raises the revision, replaces the last event and sends the event over the change bus. A new
 * session begins again at revision 0 and refuses results that belong to the old one. The last test
 * covers how an event is applied to an item's own follower count.
 */
#include "stores/creator/creator_follow_coordinator.h"

#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/creator/creator_follow_change.h"
#include "stores/creator/creator_follow_providers.h"

#include <QList>
#include <QObject>

#include <gtest/gtest.h>

#include <optional>

namespace {

class CreatorFollowCoordinatorTest : public testing::Test {
protected:
    // Looks the notifier up again on each call, so after an account switch it returns the new
    // session's coordinator. Keep the pointer, as the retired case does, to go on using the old
    // one.
    [[nodiscard]] std::shared_ptr<CreatorFollowCoordinator> coordinator()
    {
        return container.read(creatorFollowCoordinatorProvider.notifier());
    }
    [[nodiscard]] SessionIdentity identity() { return container.read(sessionIdentityProvider); }
    void signIn(const QString &userId)
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a-") + userId, QStringLiteral("entry_home"), QStringLiteral("r-") + userId,
                { .persist = false, .userId = userId });
    }

    // The container starts signed in as user 7, so the tests have a live identity without calling
    // signIn.
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
        QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }) } };
};

TEST_F(CreatorFollowCoordinatorTest, EachPublishIsANewRevisionAndOnlyTheLatestEventIsKept)
{
    // Callers take the identity when their request starts and hand it back with the result; the
    // tests follow the same order.
    const SessionIdentity session = identity();
    ASSERT_EQ(container.read(creatorFollowCoordinatorProvider).revision, 0);
    int notifications = 0;
    const auto subscription = container.listen(
        creatorFollowCoordinatorProvider, [&notifications](const CreatorFollowCoordinatorState &) { ++notifications; });

    EXPECT_TRUE(coordinator()->publish(9, session, 11, true));
    // The same values again still make a new event, so every listener hears it.
    EXPECT_TRUE(coordinator()->publish(9, session, 11, true));
    // A publish without a count is valid, and the stored event keeps the count empty and does not
    // reuse the earlier 11.
    EXPECT_TRUE(coordinator()->publish(9, session, std::nullopt, false));

    const CreatorFollowCoordinatorState state = container.read(creatorFollowCoordinatorProvider);
    EXPECT_EQ(state.revision, 3);
    EXPECT_EQ(state.session, session);
    // Guards the dereference on the next line.
    ASSERT_TRUE(state.lastEvent);
    EXPECT_EQ(*state.lastEvent, (CreatorFollowEvent { 9, false, std::nullopt, session, 3 }));
    // Three accepted publishes give three notifications, including the one that repeated the same
    // values.
    EXPECT_EQ(notifications, 3);
}

TEST_F(CreatorFollowCoordinatorTest, RefusesNonPositiveIdsAndIdentitiesThatAreNotTheLiveOne)
{
    const SessionIdentity first = identity();
    EXPECT_FALSE(coordinator()->publish(0, first, 1, true));
    EXPECT_FALSE(coordinator()->publish(-3, first, 1, true));
    // The user id is right but the generation is one too high, so a matching user alone is not
    // enough to be accepted.
    EXPECT_FALSE(coordinator()->publish(9, SessionIdentity { first.generation + 1, first.userId }, 1, true));
    EXPECT_EQ(container.read(creatorFollowCoordinatorProvider).revision, 0);
    EXPECT_FALSE(container.read(creatorFollowCoordinatorProvider).lastEvent);

    // Leaves revision 1 behind, so that the zero expected after the switch shows a real restart.
    ASSERT_TRUE(coordinator()->publish(9, first, 1, true));
    // The caller's request began under the first account; it answers after a switch to another one.
    const std::shared_ptr<CreatorFollowCoordinator> retired = coordinator();
    signIn(QStringLiteral("8"));
    ASSERT_NE(identity(), first);
    // The live coordinator refuses the old account's identity, so a late answer cannot change the
    // new account's state.
    EXPECT_FALSE(coordinator()->publish(9, first, 2, false));
    EXPECT_FALSE(retired->publish(9, first, 2, false));
    // Even the current identity does not bring a retired coordinator back: publishing has to go
    // through the live one.
    EXPECT_FALSE(retired->publish(9, identity(), 2, false));

    const CreatorFollowCoordinatorState state = container.read(creatorFollowCoordinatorProvider);
    EXPECT_EQ(state.revision, 0);
    EXPECT_FALSE(state.lastEvent);
    EXPECT_EQ(state.session, identity());
    EXPECT_TRUE(coordinator()->publish(9, identity(), 2, false));
    // Numbering restarts with each session, so a revision means something only together with its
    // session.
    EXPECT_EQ(container.read(creatorFollowCoordinatorProvider).revision, 1);
}

TEST_F(CreatorFollowCoordinatorTest, EveryAcceptedEventTravelsOnTheChangeBusAndNothingElseReadsAsOne)
{
    const SessionIdentity session = identity();
    EntityChangeBus &bus = *container.read(entityChangeBusProvider);
    QObject context;
    QList<CreatorFollowEvent> received;
    // Subscribed before the first publish, since the test counts deliveries from the start.
    CreatorFollowChange::subscribe(bus, &context, [&received](const CreatorFollowEvent &event) { received.append(event); });

    ASSERT_TRUE(coordinator()->publish(9, session, 11, true));
    // Refused publishes must leave no trace on the bus either; the size check below would count
    // them.
    EXPECT_FALSE(coordinator()->publish(0, session, 1, true));
    EXPECT_FALSE(coordinator()->publish(9, SessionIdentity { session.generation + 1, session.userId }, 1, false));
    // A change of another kind, or a follow change without the event, is not a follow event.
    bus.publish(EntityChange { EntityChange::kUser, QStringLiteral("9"), EntityChange::kFollowed, true });
    bus.publish(EntityChange { CreatorFollowChange::kCreator, QStringLiteral("9"), EntityChange::kFollowed, true });

    // One accepted publish out of five attempts on the bus or coordinator reaches the subscriber.
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], (CreatorFollowEvent { 9, true, 11, session, 1 }));
    // The numeric creator id becomes text in the bus change.
    EXPECT_EQ(CreatorFollowChange::of(received[0]).id, QStringLiteral("9"));
}

TEST_F(CreatorFollowCoordinatorTest, ASignOutStartsOverAndRefusesTheSignedOutAccountsRequests)
{
    const SessionIdentity signedIn = identity();
    ASSERT_TRUE(coordinator()->publish(4, signedIn, 3, true));
    // Signing out counts as a session change as well, so the revision goes from 1 back to 0.
    container.read(sessionStoreProvider.notifier())->clear();
    EXPECT_EQ(container.read(creatorFollowCoordinatorProvider).revision, 0);
    EXPECT_FALSE(coordinator()->publish(4, signedIn, 3, false));
}

TEST(CreatorFollowEventTest, ACountlessEventMovesTheItemsCountByOneWithinItsRange)
{
    struct Row {
        const char *name;
        bool eventFollowing;
        std::optional<qint64> eventCount;
        bool itemFollowing;
        qint64 itemCount;
        qint64 expected;
    };
    // Without a count, the item moves by one only if its own state differs from the event's: 10
    // becomes 11 on a new follow but stays 10 if it was already followed. The result stays between
    // 0 and the maximum, and a count carried by the event replaces the item's number outright, as
    // 42 does for 10.
    const Row rows[] = {
        { "follow of an item not following", true, std::nullopt, false, 10, 11 },
        { "follow of an item already following", true, std::nullopt, true, 10, 10 },
        { "unfollow of an item at 0", false, std::nullopt, true, 0, 0 },
        { "unfollow of an item following", false, std::nullopt, true, 10, 9 },
        { "follow at the upper bound", true, std::nullopt, false, CreatorFollowEvent::kMaxFollowerCount,
            CreatorFollowEvent::kMaxFollowerCount },
        { "the event's own count wins", false, 42, false, 10, 42 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CreatorFollowEvent event;
        event.creatorId = 9;
        event.isFollowing = row.eventFollowing;
        event.followerCount = row.eventCount;
        EXPECT_EQ(event.followerCountFor(row.itemFollowing, row.itemCount), row.expected);
    }
}

} // namespace
