/*
 * Wires the draft store to its file storage; the backend receives defaultFolder as a function to
 * call, not as a finished path.
 */
#include "stores/post/post_draft_providers.h"

#include "providers/ref.h"
#include "stores/post/file_post_draft_backend.h"
#include "stores/post/post_draft_store.h"

std::shared_ptr<PostDraftBackend> createPostDraftBackend()
{
    return std::make_shared<FilePostDraftBackend>(&FilePostDraftBackend::defaultFolder);
}

const Provider<std::shared_ptr<PostDraftStore>> postDraftStoreProvider(
    "postDraftStoreProvider", [](Ref &) { return std::make_shared<PostDraftStore>(createPostDraftBackend()); });
