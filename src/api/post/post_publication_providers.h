#pragma once

#include "providers/async_provider.h"
#include "providers/provider.h"

#include <memory>

class PostPublicationRepository;
struct PostWatermarkPolicy;

// A new repository whenever the network client changes.
extern const Provider<std::shared_ptr<PostPublicationRepository>> postPublicationRepositoryProvider;
// The signed-in author's watermark policy; read again for another user or session generation. The watermark sheet
// invalidates it after a save.
extern const AsyncProvider<PostWatermarkPolicy> postWatermarkPolicyProvider;
