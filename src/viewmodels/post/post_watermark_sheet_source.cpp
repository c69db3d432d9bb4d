/*
 * Opens the watermark editor in two steps: it obtains a policy, given or read from the server, and
 * builds the view model only if the session is still the one it started in.
 */
#include "viewmodels/post/post_watermark_sheet_source.h"

#include "api/client/api_exception.h"
#include "viewmodels/post/post_watermark_sheet_view_model.h"

PostWatermarkSheetSource::PostWatermarkSheetSource(ProviderContainer &container)
    : m_container(&container)
{
}

QCoro::Task<PostWatermarkSheetOpening> PostWatermarkSheetSource::open(
    std::optional<PostWatermarkPolicy> initial, bool fromPublisher) const
{
    ProviderContainer &container = *m_container;
    // Taken before the wait, so the comparison after it can tell a session switch during the read;
    // a policy read for one account must not be edited under another.
    const PostWatermarkSheetViewModel::SessionKey session = PostWatermarkSheetViewModel::sessionKey(container);
    std::optional<PostWatermarkPolicy> policy = std::move(initial);
    if (!policy) {
        try {
            auto reading = PostWatermarkSheetViewModel::readPolicy(container);
            policy = co_await std::move(reading);
        } catch (const ApiException &error) {
            co_return PostWatermarkSheetOpening { nullptr, error.message() };
        }
    }
    if (PostWatermarkSheetViewModel::sessionKey(container) != session)
        co_return PostWatermarkSheetOpening {};
    co_return PostWatermarkSheetOpening {
        std::make_shared<PostWatermarkSheetViewModel>(container, std::move(*policy), fromPublisher), QString() };
}
