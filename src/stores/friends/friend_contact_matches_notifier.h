#pragma once

#include "api/im/friend_candidate.h"
#include "providers/notifier_provider.h"
#include "providers/state_holder.h"

#include <QList>

// The people matched from the address book, app-wide. Empty at the start; a removal or a block anywhere clears it,
// since a match may show a relationship that no longer holds.
class FriendContactMatchesNotifier final : public StateHolder<QList<FriendCandidate>> {
    Q_OBJECT

public:
    FriendContactMatchesNotifier() = default;

    // Adopts the candidates of a contact match, in the answer's order.
    void setMatches(QList<FriendCandidate> matches);
    void clear();
};

// Lives for the process; the sign-out invalidates it.
extern const NotifierProvider<FriendContactMatchesNotifier> friendContactMatchesProvider;
