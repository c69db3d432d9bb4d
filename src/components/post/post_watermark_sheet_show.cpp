/*
 * Loads a view model from the source, opens the watermark sheet on it and hands back the sheet's
 * answer. The work runs inside the navigator's modal guard, and the context is held weakly because
 * it can disappear during the awaits.
 */
#include "components/post/post_watermark_sheet_show.h"

#include "components/common/nuvo_toast.h"
#include "components/post/post_watermark_sheet.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/post/post_watermark_sheet_view_model.h"

namespace {

QCoro::Task<std::optional<PostWatermarkPolicy>> openPostWatermarkSheet(QPointer<QWidget> context,
    PostWatermarkSheetSource source, std::optional<PostWatermarkPolicy> initial, bool fromPublisher)
{
    auto opening = source.open(std::move(initial), fromPublisher);
    PostWatermarkSheetOpening opened = co_await std::move(opening);
    // The context is tested again after the await. An error alone does not stop the opening; a
    // missing model or context does.
    if (!opened.error.isEmpty() && context)
        NuvoToast::show(context, opened.error);
    if (!context || !opened.model)
        co_return std::nullopt;
    auto *sheet = new PostWatermarkSheet(context, std::move(opened.model));
    auto choosing = sheet->chosen();
    co_return co_await std::move(choosing);
}

} // namespace

QCoro::Task<std::optional<PostWatermarkPolicy>> showPostWatermarkSheet(QWidget *context,
    PostWatermarkSheetSource source, QPointer<RouteNavigator> navigator, std::optional<PostWatermarkPolicy> initial,
    bool fromPublisher)
{
    QPointer<QWidget> guardedContext(context);
    auto show = [guardedContext, source, initial = std::move(initial), fromPublisher]() {
        return openPostWatermarkSheet(guardedContext, source, initial, fromPublisher);
    };
    auto opening = GuardedNavigation::runGuardedModal(std::move(navigator), std::move(show));
    auto outcome = co_await std::move(opening);
    // The outer optional is empty when the guard gives no outcome; the inner one is the sheet's
    // own answer.
    if (!outcome)
        co_return std::nullopt;
    co_return std::move(*outcome);
}
