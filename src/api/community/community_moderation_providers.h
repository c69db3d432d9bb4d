#pragma once

#include "providers/async_provider.h"
#include "providers/provider.h"

#include <memory>
#include <optional>

class CommunityModerationRepository;
struct CommunityModerationCapabilities;
struct ModerationCase;

// A new repository whenever the network client changes.
extern const Provider<std::shared_ptr<CommunityModerationRepository>> communityModerationRepositoryProvider;
// The signed-in user's moderation capabilities, strictly decoded: a failed or untrustworthy read is the
// provider's error, so an action can tell "not confirmed" from "not allowed".
extern const AsyncProvider<CommunityModerationCapabilities> communityModerationCapabilitiesProvider;
// Whether the moderation and report-list entries show; loaded again for every session identity, never an error.
extern const AsyncProvider<bool> communityModerationEnabledProvider;
// Whether new hides are open; false on any failure.
extern const AsyncProvider<bool> communityModerationCanHideProvider;
// The signed-in user's moderation case about a post, by post id; none when there is none or it could not be read.
extern const AsyncProviderFamily<std::optional<ModerationCase>, qint64> contentDispositionProvider;
// One of the signed-in user's cases by case id; a failed read is the provider's error.
extern const AsyncProviderFamily<ModerationCase, qint64> authorDispositionProvider;
