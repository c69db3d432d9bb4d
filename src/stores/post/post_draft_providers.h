#pragma once

#include "providers/provider.h"

#include <memory>

class PostDraftBackend;
class PostDraftStore;

// The files under the application-support directory's "post_drafts_v1".
[[nodiscard]] std::shared_ptr<PostDraftBackend> createPostDraftBackend();

// The one draft store of the process, for every account: the scope keeps their drafts apart.
extern const Provider<std::shared_ptr<PostDraftStore>> postDraftStoreProvider;
