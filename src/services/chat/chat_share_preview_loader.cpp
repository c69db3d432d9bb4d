/*
 * Passes share tokens to a PreviewRequestQueue whose runner calls the repository. The queue does
 * the counting, ordering and cancelling, and turns failures into an empty answer.
 */
#include "services/chat/chat_share_preview_loader.h"

#include "services/chat/preview_request_queue.h"

namespace {

// The by-value parameters live in the coroutine frame, so the repository stays alive until the
// load ends, even if the loader and its runner are gone.
QCoro::Task<std::optional<ChatSharePreview>> loadSharePreview(
    std::shared_ptr<ChatSharePreviewRepository> repository, QString token, CancelTokenPtr cancelToken)
{
    auto loading = repository->load(std::move(token), std::move(cancelToken));
    co_return co_await std::move(loading);
}

} // namespace

ChatSharePreviewLoader::ChatSharePreviewLoader(std::shared_ptr<ChatSharePreviewRepository> repository)
{
    auto runner = [repository](QString token, CancelTokenPtr cancelToken) {
        return loadSharePreview(repository, std::move(token), std::move(cancelToken));
    };
    // The two empty limits mean an unbounded waiting line and no time limit per run; the caller
    // has to bound the time.
    m_queue = std::make_unique<PreviewRequestQueue<ChatSharePreview>>(
        std::move(runner), PreviewRequestQueue<ChatSharePreview>::Limits { kMaxRunning, std::nullopt, std::nullopt });
}

// Defined here because unique_ptr needs the complete queue type to delete it, and the header only
// declares that type.
ChatSharePreviewLoader::~ChatSharePreviewLoader() = default;

QCoro::Task<std::optional<ChatSharePreview>> ChatSharePreviewLoader::load(QString token, CancelTokenPtr cancelToken)
{
    return m_queue->load(std::move(token), std::move(cancelToken));
}

int ChatSharePreviewLoader::running() const
{
    return m_queue->running();
}

int ChatSharePreviewLoader::waiting() const
{
    return m_queue->waiting();
}
