/*
 * Puts web page requests through a PreviewRequestQueue that bounds the runs, the waiting line and
 * the time of each run; the repository does the actual loading.
 */
#include "services/chat/web_page_preview_loader.h"

#include "services/chat/preview_request_queue.h"

WebPagePreviewLoader::WebPagePreviewLoader(
    std::shared_ptr<WebPagePreviewRepository> repository, std::chrono::milliseconds runLimit)
{
    auto runner = [repository](QString url, CancelTokenPtr cancelToken) {
        return repository->load(std::move(url), std::move(cancelToken));
    };
    // With 3 running and 32 waiting, a 36th request gets nothing at once.
    m_queue = std::make_unique<PreviewRequestQueue<WebPagePreview>>(
        std::move(runner), PreviewRequestQueue<WebPagePreview>::Limits { kMaxRunning, kMaxWaiting, runLimit });
}

// The queue type is complete only in this source. Runs under way share the queue's state, so
// destroying the loader does not stop them.
WebPagePreviewLoader::~WebPagePreviewLoader() = default;

QCoro::Task<std::optional<WebPagePreview>> WebPagePreviewLoader::load(QString url, CancelTokenPtr cancelToken)
{
    return m_queue->load(std::move(url), std::move(cancelToken));
}

int WebPagePreviewLoader::running() const
{
    return m_queue->running();
}

int WebPagePreviewLoader::waiting() const
{
    return m_queue->waiting();
}
