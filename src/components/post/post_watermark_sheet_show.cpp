#include "components/post/post_watermark_sheet_show.h"

#include "api/client/api_exception.h"
#include "components/common/nuvo_toast.h"
#include "components/post/post_watermark_sheet.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/post/post_watermark_sheet_view_model.h"

namespace {

QCoro::Task<std::optional<PostWatermarkPolicy>> openPostWatermarkSheet(QPointer<QWidget> context,
    ProviderContainer *container, std::optional<PostWatermarkPolicy> initial, bool fromPublisher)
{
    const PostWatermarkSheetViewModel::SessionKey session = PostWatermarkSheetViewModel::sessionKey(*container);
    std::optional<PostWatermarkPolicy> policy = std::move(initial);
    if (!policy) {
        try {
            auto reading = PostWatermarkSheetViewModel::readPolicy(*container);
            policy = co_await std::move(reading);
        } catch (const ApiException &error) {
            if (context)
                NuvoToast::show(context, error.message());
            co_return std::nullopt;
        }
    }
    if (!context || PostWatermarkSheetViewModel::sessionKey(*container) != session)
        co_return std::nullopt;
    auto *sheet = new PostWatermarkSheet(context, *container, std::move(*policy), fromPublisher);
    auto choosing = sheet->chosen();
    co_return co_await std::move(choosing);
}

} // namespace

QCoro::Task<std::optional<PostWatermarkPolicy>> showPostWatermarkSheet(QWidget *context, ProviderContainer &container,
    QPointer<RouteNavigator> navigator, std::optional<PostWatermarkPolicy> initial, bool fromPublisher)
{
    QPointer<QWidget> guardedContext(context);
    ProviderContainer *containerPointer = &container;
    auto show = [guardedContext, containerPointer, initial = std::move(initial), fromPublisher]() {
        return openPostWatermarkSheet(guardedContext, containerPointer, initial, fromPublisher);
    };
    auto opening = GuardedNavigation::runGuardedModal(std::move(navigator), std::move(show));
    auto outcome = co_await std::move(opening);
    if (!outcome)
        co_return std::nullopt;
    co_return std::move(*outcome);
}
