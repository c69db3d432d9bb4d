#pragma once

#include "providers/async_provider.h"
#include "providers/provider.h"

#include <memory>
#include <optional>

class CommunityModerationRepository;
struct ModerationCase;

// A new repository whenever the network client changes.
extern const Provider<std::shared_ptr<CommunityModerationRepository>> communityModerationRepositoryProvider;
// Whether the moderation and report-list entries show; loaded again for every session identity, never an error.
extern const AsyncProvider<bool> communityModerationEnabledProvider;
// The signed-in user's moderation case about a post, by post id; none when there is none or it could not be read.
extern const AsyncProviderFamily<std::optional<ModerationCase>, qint64> contentDispositionProvider;
// One of the signed-in user's cases by case id; a failed read is the provider's error.
extern const AsyncProviderFamily<ModerationCase, qint64> authorDispositionProvider;
