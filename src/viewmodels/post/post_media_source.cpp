/*
 * Turns the provider container into the callbacks, timer and subscriptions that image blocks and
 * the album work with. Session identity and repository are handed out as lambdas that read the
 * container on each call, so a long-lived block sees the present session's values. The lambdas
 * refer to the container, not to this object, so they may outlive the source but not the
 * container.
 */
#include "viewmodels/post/post_media_source.h"

#include "api/media/post_media_loader.h"
#include "api/media/post_media_providers.h"
#include "platform/desktop/app_settings_opener.h"
#include "providers/provider_container.h"
#include "services/im/chat_attachment_saver.h"
#include "platform/session/session_providers.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"
#include "viewmodels/post/post_album_controller.h"
#include "viewmodels/post/post_image_saver.h"
#include "viewmodels/post/post_media_grid_controller.h"

PostMediaSource::PostMediaSource(ProviderContainer &container)
    : m_container(&container)
{
}

PostMediaGridEnvironment PostMediaSource::gridEnvironment() const
{
    ProviderContainer &container = *m_container;
    PostMediaGridEnvironment environment;
    environment.sessionIdentity = [&container] { return container.read(sessionIdentityProvider); };
    environment.repository = [&container] { return container.read(postMediaRepositoryProvider); };
    return environment;
}

PostAlbumEnvironment PostMediaSource::albumEnvironment(QPointer<QWidget> anchor) const
{
    ProviderContainer &container = *m_container;
    PostAlbumEnvironment environment;
    environment.sessionIdentity = [&container] { return container.read(sessionIdentityProvider); };
    environment.repository = [&container] { return container.read(postMediaRepositoryProvider); };
    // Read once here, unlike the readers above, and copied into the lambda. The anchor is a
    // guarded pointer, so it turns null if its widget is destroyed before a save.
    const PostImageSaver saver = container.read(postImageSaverProvider);
    environment.saveImage
        = [anchor, saver](ChatAttachmentSaveRequest request) { return saver(anchor, std::move(request)); };
    environment.openSettings = [&container] {
        (void)container.read(appSettingsOpenerProvider)->openApplicationSettings();
    };
    return environment;
}

std::unique_ptr<ClockTimer> PostMediaSource::createTimer() const
{
    return m_container->read(postMediaClockProvider)->createTimer();
}

void PostMediaSource::followLoader(
    QObject *context, std::function<void(const std::shared_ptr<PostMediaLoader> &)> fn) const
{
    m_container->listen(
        context, postMediaLoaderProvider,
        [fn = std::move(fn)](const std::shared_ptr<PostMediaLoader> &loader) { fn(loader); }, true);
}

void PostMediaSource::followSession(QObject *context, std::function<void()> fn) const
{
    // Both listeners hold their own copy of fn, so a session switch that changes identity and
    // repository calls it for each; fn must bear repeats.
    m_container->listen(context, sessionIdentityProvider, [fn](const SessionIdentity &) { fn(); });
    m_container->listen(
        context, postMediaRepositoryProvider, [fn](const std::shared_ptr<PostMediaRepository> &) { fn(); });
}
