#pragma once

#include "api/chat/web_page_preview_repository.h"

#include <chrono>
#include <memory>

template<class T> class PreviewRequestQueue;

// Limits the web page previews of one session: at most 3 requests run and 32 wait, served in arrival order;
// each runs at most 6 s. load() answers a preview or nothing and never fails.
class WebPagePreviewLoader final {
public:
    static constexpr int kMaxRunning = 3;
    static constexpr int kMaxWaiting = 32;
    static constexpr std::chrono::milliseconds kRunLimit { 6000 };

    explicit WebPagePreviewLoader(
        std::shared_ptr<WebPagePreviewRepository> repository, std::chrono::milliseconds runLimit = kRunLimit);
    ~WebPagePreviewLoader();

    // Nothing at once for a cancelled token or a full queue; a cancel while waiting answers nothing at once.
    [[nodiscard]] QCoro::Task<std::optional<WebPagePreview>> load(QString url, CancelTokenPtr cancelToken);

    [[nodiscard]] int running() const;
    [[nodiscard]] int waiting() const;

private:
    std::unique_ptr<PreviewRequestQueue<WebPagePreview>> m_queue;
};
