/*
 * Tests the list of contacts matched as friend candidates and the desktop's answer to contact
 * access. The list lives in a notifier that is filled, cleared or invalidated, and watchers hear
 * of real changes. On this platform the contact service reports that it is unsupported and returns
 * empty results, so matching is not offered.
 */
#include "stores/friends/friend_contact_matches_notifier.h"

#include "providers/provider_container.h"
#include "services/contacts/friend_contact_providers.h"
#include "services/contacts/native_friend_contact_service.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

// The reference is derived from the id, so 7 gives "ref-7" and two candidates never share one by
// accident.
FriendCandidate contactMatchOf(qint64 id)
{
    FriendCandidate candidate;
    candidate.id = id;
    candidate.clientRef = QStringLiteral("ref-%1").arg(id);
    return candidate;
}

TEST(FriendContactMatchesTest, StartsEmptyAndClearEmptiesItOnceForWatchers)
{
    ProviderContainer container;
    EXPECT_TRUE(container.read(friendContactMatchesProvider).isEmpty());
    int changes = 0;
    const ProviderSubscription watching
        = container.listen(friendContactMatchesProvider, [&changes](const QList<FriendCandidate> &) { ++changes; });
    const std::shared_ptr<FriendContactMatchesNotifier> matches
        = container.read(friendContactMatchesProvider.notifier());
    matches->setMatches({ contactMatchOf(7), contactMatchOf(9) });
    EXPECT_EQ(container.read(friendContactMatchesProvider).size(), 2);
    matches->clear();
    // Clearing an empty list must not notify again.
    matches->clear();
    EXPECT_TRUE(container.read(friendContactMatchesProvider).isEmpty());
    // One change for setting the matches and one for the first clear.
    EXPECT_EQ(changes, 2);

    // The sign-out's invalidation starts the next account from an empty list.
    matches->setMatches({ contactMatchOf(7) });
    // The list is filled again first, so the empty result comes from the invalidation and not from
    // the earlier clear.
    container.invalidate(friendContactMatchesProvider);
    EXPECT_TRUE(container.read(friendContactMatchesProvider).isEmpty());
}

TEST(FriendContactMatchesTest, ThisDesktopHasNoAddressBookSoMatchingIsNotOffered)
{
    ProviderContainer container;
    EXPECT_FALSE(container.read(friendContactMatchingAvailableProvider));
    NativeFriendContactService service;
    EXPECT_EQ(service.permissionState(), FriendContactPermissionState::unsupported);
    // Being allowed to ask makes no difference: both calls complete normally with the unsupported
    // state and no data.
    for (const bool mayAsk : { true, false }) {
        SCOPED_TRACE(mayAsk);
        const FriendContactReadResult read = testsupport::runTask(service.requestAndRead(mayAsk));
        EXPECT_EQ(read.permission, FriendContactPermissionState::unsupported);
        EXPECT_TRUE(read.phones.isEmpty());
        EXPECT_TRUE(read.namesByClientRef.isEmpty());
    }
    // There is no settings page to open, which is reported as false and not as a failure.
    EXPECT_FALSE(testsupport::runTask(service.openSettings()));
}

} // namespace
