#pragma once

#include "api/chat/chat_share_preview_repository.h"

#include <memory>

template<class T> class PreviewRequestQueue;

// Limits the share previews of one session: at most 3 loads run, the rest wait in order without a bound.
// load() answers a preview or nothing and never fails.
class ChatSharePreviewLoader final {
public:
    static constexpr int kMaxRunning = 3;

    explicit ChatSharePreviewLoader(std::shared_ptr<ChatSharePreviewRepository> repository);
    ~ChatSharePreviewLoader();

    // Nothing at once for a cancelled token; a cancel answers nothing at once and takes a waiting request out.
    [[nodiscard]] QCoro::Task<std::optional<ChatSharePreview>> load(QString token, CancelTokenPtr cancelToken);

    [[nodiscard]] int running() const;
    [[nodiscard]] int waiting() const;

private:
    std::unique_ptr<PreviewRequestQueue<ChatSharePreview>> m_queue;
};
