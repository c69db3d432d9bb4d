/*
 * Builds a publish editor that talks to a loopback server, so that picking, uploading and
 * preparing images can be driven from a test. The JSON helpers make the server's answers; the
 * fixture overrides the client, draft store and picker providers, signs a user in and registers
 * default answers for uploads and the watermark policy. A test constructs the fixture, adds or
 * replaces routes, calls open() and then hands files to pick(). The prepare path has no default
 * answer, so a test that needs a preview registers one itself.
 */
#pragma once

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "constants/routes/route_state.h"
#include "platform/media/image_picker_provider.h"
#include "platform/media/scripted_image_picker.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "stores/post/file_post_draft_backend.h"
#include "stores/post/post_draft_providers.h"
#include "stores/post/post_draft_store.h"
#include "support/run_task.h"
#include "viewmodels/post/publish_image_queue.h"
#include "viewmodels/post/publish_post_page_state.h"
#include "viewmodels/post/publish_post_publisher.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

inline const QString kPublishUploadPath = QStringLiteral("/api/v2/post-images");
inline const QString kPublishPolicyPath = QStringLiteral("/api/v2/me/post-watermark");
inline const QString kPublishPreparePath = QStringLiteral("/api/v2/post-publications/prepare");

inline Json publishPolicyJson(const char *token = "tok-1", Json scopes = Json::array({ "creator", "personal" }),
    bool enabled = true, bool eligible = true, bool available = true)
{
    return Json { { "eligible", eligible }, { "available", available }, { "enabled", enabled },
        { "scopes", std::move(scopes) }, { "watermark_text", "@小鹿" }, { "token", token }, { "version", 3 } };
}

// With urls 2 the addresses end in 1.jpg and 2.jpg. A state other than "ready", or fewer addresses
// than there are images, makes an answer that the queue treats as a failed preparation.
inline Json publishPreparedJson(const QString &id, qsizetype urls, const char *state = "ready")
{
    Json list = Json::array();
    for (qsizetype i = 0; i < urls; ++i)
        list.push_back("https://cdn.example/prepared/" + std::to_string(i + 1) + ".jpg");
    return Json { { "id", id.toStdString() }, { "state", state }, { "image_urls", list }, { "post_id", nullptr } };
}

// An empty mimeType leaves the queue to work the type out from the name. The default bytes begin
// like a JPEG, and the Windows folder in front lets a test check that the path is cut off.
inline PickedImageFile publishPickedBytes(const QString &name, QByteArray bytes = QByteArrayLiteral("\xff\xd8\xff-img"),
    QString mimeType = {})
{
    return PickedImageFile { QStringLiteral("C:\\Users\\me\\Pictures\\") + name, name, std::move(mimeType), std::move(bytes) };
}

// A signed-in editor over the loopback server: drafts in a temporary folder, the scripted image picker, and
// uploads answered "s-" followed by the file name without its extension, unless a test routes them otherwise.
struct PublishFlowFixture {
    // Members are destroyed in reverse order, so the container goes first, while the server, the
    // draft folder, the store and the picker still exist.
    NetworkClientFixture net;
    QTemporaryDir drafts;
    std::shared_ptr<PostDraftStore> store;
    std::shared_ptr<ScriptedImagePicker> picker = std::make_shared<ScriptedImagePicker>();
    std::unique_ptr<ProviderContainer> container;

    explicit PublishFlowFixture(std::vector<ProviderOverride> extra = {})
    {
        // The path is copied into a local so that the backend's function owns its string and does
        // not point back into the fixture.
        const QString folder = drafts.path();
        store = std::make_shared<PostDraftStore>(std::make_shared<FilePostDraftBackend>([folder] { return folder; }));
        std::vector<ProviderOverride> overrides { networkClientProvider.overrideWithValue(net.client()),
            postDraftStoreProvider.overrideWithValue(store),
            imagePickerProvider.overrideWithValue(std::static_pointer_cast<ImagePicker>(picker)) };
        // The list has to be complete before the container is built, because the container takes
        // it over at construction.
        for (ProviderOverride &override : extra)
            overrides.push_back(std::move(override));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        signIn(QStringLiteral("1001"));
        net.server.on(QStringLiteral("POST"), kPublishUploadPath, [](const RecordedRequest &request) {
            // The text before the first dot is used, so "1.jpg" gives "s-1". A request without
            // form sections yields a default section and the id "s-".
            const QString name = request.formSections().value(0).filename.section(u'.', 0, 0);
            return FakeResponse::envelope(Json { { "source_id", "s-" + name.toStdString() } });
        });
        net.server.on(QStringLiteral("GET"), kPublishPolicyPath, FakeResponse::envelope(publishPolicyJson()));
    }

    void signIn(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a") + userId, QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = userId });
        // Lets the session change reach a page that is already open, so a test can check
        // sessionChanged right after this call.
        drainEvents();
    }

    std::unique_ptr<PublishPostPageState> open(const QString &location = QStringLiteral("/publish"))
    {
        auto page = std::make_unique<PublishPostPageState>(
            *container, PublishPostRoute::fromRoute(RouteState::fromLocation(location)));
        // start() runs to its end, so the returned page is past the draft restore. The watermark
        // policy has not been read at that point.
        runTask(page->start());
        return page;
    }

    // Picks the files through the scripted picker and waits until the images are listed.
    void pick(PublishPostPageState &page, QList<PickedImageFile> files)
    {
        // The files must be in place before pickImages runs, since that call asks the picker for
        // them. Uploads may still be running when this returns.
        picker->next = std::move(files);
        runTask(page.images().pickImages(nullptr));
    }

    [[nodiscard]] QList<RecordedRequest> requestsTo(const QString &path) const
    {
        // Only the path is compared, not the method. The copies keep the server's order, so index
        // 0 is the first matching request.
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : net.server.requests()) {
            if (request.path == path)
                found << request;
        }
        return found;
    }
};

inline bool publishImagesSettled(const PublishPostPageState &page)
{
    // This also holds after a preparation has failed, so callers add a condition of their own,
    // such as a request count or prepareError.
    const PublishPostPageFields &s = page.state();
    return !s.preparing && s.activeUploads == 0 && !page.images().hasPendingImages();
}

} // namespace testsupport
