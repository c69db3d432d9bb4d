#include "viewmodels/creator/cover_crop_source_view_model.h"

#include "constants/images/optimized_image_assets.h"
#include "platform/images/image_loader.h"
#include "platform/images/image_loader_provider.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "utils/client_error.h"
#include "utils/image_urls.h"
#include "utils/text.h"
#include "viewmodels/creator/creator_homepage_providers.h"

#include <QBuffer>

CoverCropSourceViewModel::CoverCropSourceViewModel(Dependencies dependencies, QObject *parent)
    : ScreenStateHolder(CoverCropSourceState {}, dependencies.identity, ActionGuard::kDefaultInterval, {}, parent)
    , m_dependencies(std::move(dependencies))
{
}

CoverCropSourceViewModel::~CoverCropSourceViewModel() = default;

CoverCropSourceViewModel::Dependencies CoverCropSourceViewModel::fromContainer(ProviderContainer &container)
{
    ProviderContainer *providers = &container;
    Dependencies d;
    d.settings = [providers]() -> QCoro::Task<CreatorHomepageSettings> {
        const auto holder = providers->read(creatorHomepageSettingsViewModelProvider.notifier());
        co_await holder->refresh();
        const AsyncValue<CreatorHomepageSettings> record = providers->read(creatorHomepageSettingsViewModelProvider);
        if (!record.hasValue()) {
            if (record.error())
                std::rethrow_exception(record.error());
            throw ClientError::pictureState(QStringLiteral("the homepage settings were not read"));
        }
        co_return record.value();
    };
    d.picture = [providers](QString address) -> QCoro::Task<QImage> {
        const std::shared_ptr<ImageLoader> loader = providers->read(imageLoaderProvider);
        co_return co_await loader->load(std::move(address));
    };
    d.identity = [providers] { return providers->read(sessionIdentityProvider); };
    return d;
}

QCoro::Task<void> CoverCropSourceViewModel::load()
{
    if (actionRunning())
        co_return;
    auto running = runAction(
        [this](ScreenAction &action) -> QCoro::Task<void> {
            setState(CoverCropSourceState {});
            const auto readSettings = m_dependencies.settings;
            const CreatorHomepageSettings settings = co_await action.wait(readSettings());
            const QString address = secureTestOssUrl(Text::trim(settings.coverUrl), QString::fromLatin1(kTestOssBucketHost));
            CoverCropSourceState next;
            if (address.isEmpty()) {
                next.step = CoverCropSourceState::Step::nothing;
                setState(std::move(next));
                co_return;
            }
            const auto readPicture = m_dependencies.picture;
            const QImage picture = co_await action.wait(readPicture(address));
            QBuffer buffer(&next.picture);
            buffer.open(QIODevice::WriteOnly);
            if (picture.isNull() || !picture.save(&buffer, "PNG"))
                throw ClientError::pictureFormat(QStringLiteral("the cover picture could not be encoded"));
            next.step = CoverCropSourceState::Step::ready;
            next.ratio = settings.coverCropRatio;
            setState(std::move(next));
        },
        kFailureText);
    co_await std::move(running);
}

void CoverCropSourceViewModel::showActionError(const QString &message)
{
    // "重试" right after a failure is not a repeated tap.
    resetActionInterval();
    CoverCropSourceState next;
    next.step = CoverCropSourceState::Step::failed;
    next.message = message.isEmpty() ? kFailureText : message;
    setState(std::move(next));
}
