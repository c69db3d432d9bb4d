#pragma once

#include "providers/provider.h"

#include <memory>

class CreatorCommentRepository;

// The managed comments: read from the version 2 address, removed through the community moderation holds. A new
// repository whenever the network client or the moderation repository changes.
extern const Provider<std::shared_ptr<CreatorCommentRepository>> creatorCommentRepositoryProvider;
// The managed posts, the same way.
extern const Provider<std::shared_ptr<CreatorCommentRepository>> creatorPostRepositoryProvider;
