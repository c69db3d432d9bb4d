#pragma once

#include "api/post/post_watermark_policy.h"
#include "viewmodels/post/post_watermark_sheet_source.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;
class RouteNavigator;

// Opens the watermark sheet over context's window, once per double activation (the navigator's modal guard).
// Without an initial policy the source reads the current one first; a failed read shows its message as a toast.
// Resolves with the saved policy, or none when the sheet was cancelled, did not open, or its session ended. The
// publish page passes its policy and fromPublisher true; the creator settings pass nothing and invalidate
// postWatermarkPolicyProvider on a result.
[[nodiscard]] QCoro::Task<std::optional<PostWatermarkPolicy>> showPostWatermarkSheet(QWidget *context,
    PostWatermarkSheetSource source, QPointer<RouteNavigator> navigator,
    std::optional<PostWatermarkPolicy> initial = std::nullopt, bool fromPublisher = false);
