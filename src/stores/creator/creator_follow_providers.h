#pragma once

#include "api/creator/creator_summary.h"
#include "providers/notifier_provider.h"
#include "providers/provider_family.h"
#include "stores/creator/creator_follow_coordinator.h"

#include <QHashFunctions>

class Ref;

#include <functional>
#include <memory>

// Each summary object is its own key of the display profile family: the records have no value equality.
using CreatorSummaryRef = std::shared_ptr<const CreatorSummary>;
inline size_t qHash(const CreatorSummaryRef &summary, size_t seed = 0) noexcept
{
    return ::qHash(reinterpret_cast<quintptr>(summary.get()), seed);
}

// Kept for the process; rebuilt, at revision 0 and without an event, for every session identity.
extern const NotifierProvider<CreatorFollowCoordinator> creatorFollowCoordinatorProvider;
// The summary as shown: the signed-in user's own creator record carries the user's current nickname and avatar,
// which may be newer than the server's copy. Any other summary is shown as it is; a null key gives a default
// record.
extern const ProviderFamily<CreatorSummary, CreatorSummaryRef> creatorDisplayProfileProvider;

// Hands every follow event the coordinator publishes on the change bus, from now on, to `receive` while the
// provider behind `ref` lives: how a holder of creator cards keeps them in step with follows made elsewhere.
void listenToCreatorFollowEvents(Ref &ref, std::function<void(const CreatorFollowEvent &)> receive);
