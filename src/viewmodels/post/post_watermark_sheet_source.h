#pragma once

#include "api/post/post_watermark_policy.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class PostWatermarkSheetViewModel;
class ProviderContainer;

// What opening the watermark sheet came to: the editor's holder, or none with the failed read's message (empty
// when the session changed while the policy was read).
struct PostWatermarkSheetOpening final {
    std::shared_ptr<PostWatermarkSheetViewModel> model;
    QString error;
};

// What the watermark sheet needs of the session to open: the editor's holder for the session it opens in.
class PostWatermarkSheetSource final {
public:
    // The container must outlive the source and the holders it makes.
    explicit PostWatermarkSheetSource(ProviderContainer &container);

    // With an initial policy the holder is made at once; without one, after the current policy was read. A
    // failed read (an ApiException) gives its message; a session that changed meanwhile gives nothing.
    [[nodiscard]] QCoro::Task<PostWatermarkSheetOpening> open(
        std::optional<PostWatermarkPolicy> initial, bool fromPublisher) const;

private:
    ProviderContainer *m_container;
};
