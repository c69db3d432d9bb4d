/*
 * Keeps the matched people as one state value: setMatches() replaces the whole list without
 * merging, and clear() sets it empty.
 */
#include "stores/friends/friend_contact_matches_notifier.h"

void FriendContactMatchesNotifier::setMatches(QList<FriendCandidate> matches)
{
    setState(std::move(matches));
}

void FriendContactMatchesNotifier::clear()
{
    setState({});
}

const NotifierProvider<FriendContactMatchesNotifier> friendContactMatchesProvider(
    "friendContactMatchesProvider", [](Ref &) { return std::make_shared<FriendContactMatchesNotifier>(); });
