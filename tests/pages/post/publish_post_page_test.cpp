/*
 * Drives the post editor through a router, a provider container and a file-backed draft store,
 * with a scripted server answering the network and a scripted picker supplying images. The setup
 * order is the same throughout: set the session, read the router, register the editor's pages,
 * start the router, push a "/publish" location, then wait until the page has stopped restoring.
 * From there the tests act mostly on widgets and read the outcome from the page state, the
 * router's location, the requests the server recorded and the draft files on disk. Server answers
 * have to be registered before the step that triggers their request.
 */
#include "pages/post/publish_post_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/mine/mine_setting_row.h"
#include "components/post/post_image_sort_sheet.h"
#include "components/post/post_watermark_sheet.h"
#include "components/post/publish_community_sheet.h"
#include "components/post/publish_image_grid.h"
#include "platform/media/image_picker_provider.h"
#include "platform/media/scripted_image_picker.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "stores/post/file_post_draft_backend.h"
#include "stores/post/post_draft_providers.h"
#include "stores/post/post_draft_store.h"
#include "support/reached.h"
#include "support/run_task.h"
#include "viewmodels/post/post_watermark_sheet_view_model.h"
#include "viewmodels/post/publish_image_queue.h"
#include "viewmodels/post/publish_post_page_state.h"
#include "viewmodels/post/publish_post_publisher.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QTest>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <vector>

using namespace testsupport;

namespace {

// Leaves by the back button with text typed and picks the saving action. It passes only if the
// router is back where it stood before the push and exactly one JSON file lies in the draft
// folder.
TEST(PublishPostPageTest, TheRouterOpensTheEditorAndLeavingSavesTheDraft)
{
    NetworkClientFixture net;
    // Declared before the store and the container, so it is destroyed after them and the folder
    // still exists while they shut down.
    QTemporaryDir drafts;
    const QString folder = drafts.path();
    // The backend asks for its folder through a callable. Capturing the string by value keeps the
    // path valid for as long as the backend lives.
    auto store = std::make_shared<PostDraftStore>(std::make_shared<FilePostDraftBackend>([folder] { return folder; }));
    ProviderContainer container { { networkClientProvider.overrideWithValue(net.client()),
        postDraftStoreProvider.overrideWithValue(store) } };
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a77"), QStringLiteral("entry_home"), QStringLiteral("r"),
            { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("77") });
    drainEvents();
    const std::shared_ptr<AppRouter> router = container.read(routerRefProvider);
    // Has to come before the push, so that "/publish" resolves to an editor page.
    PublishPostPage::registerPages(*router, container);
    router->start();
    testsupport::runUntilSettled();
    // Taken before the push, so the end of the test compares with the real starting screen and not
    // with a fixed path.
    const QString below = router->currentLocation();

    // The topic name is percent-encoded with a space on either side (%20, two characters, %20).
    // The topic expected below is id 5 with the bare two-character name, so the value has to be
    // both decoded and trimmed on its way into the state.
    auto pushed = router->push(QStringLiteral(
        "/publish?post_type=creator&activity_id=3&activity_topic_id=5&activity_topic_name=%20%E5%A4%8F%E6%97%A5%20"));
    ASSERT_TRUE(reached([&] { return qobject_cast<PublishPostPage *>(router->currentPage()) != nullptr; }))
        << router->currentLocation().toStdString();
    QPointer<PublishPostPage> page = qobject_cast<PublishPostPage *>(router->currentPage());
    ASSERT_TRUE(page);
    router->view()->resize(390, 844);
    router->view()->show();
    // Restoring ends asynchronously, so nothing is read from or typed into the page before this
    // flag has dropped.
    ASSERT_TRUE(reached([&] { return !page->state().state().restoring; }));
    auto *bar = page->findChild<NuvoSecondaryAppBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->title(), QStringLiteral("发布作品"));
    EXPECT_EQ(page->state().state().topics, (QList<ContentTopic> { { 5, QStringLiteral("夏日") } }));

    page->editor()->setPlainText(QStringLiteral("海边的傍晚"));
    // Checked with no wait in between, so the state has to follow the editor's text synchronously.
    EXPECT_TRUE(page->state().state().hasText);
    // With text present the back button must not leave at once. It opens the exit dialog, and the
    // page stays until an action is chosen.
    bar->leadingButton()->click();
    drainEvents();
    EXPECT_TRUE(page->state().state().exitDialogOpen);
    // Searched from the top-level window, so the lookup does not depend on the dialog being a
    // child of the page.
    auto *dialog = router->view()->window()->findChild<NuvoAlertDialog *>();
    ASSERT_NE(dialog, nullptr);
    QPushButton *save = nullptr;
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("保存草稿并退出"))
            save = button;
    }
    ASSERT_NE(save, nullptr);
    save->click();
    ASSERT_TRUE(reached([&] { return router->currentLocation() == below; }))
        << router->currentLocation().toStdString();
    // Counted as soon as the location is back, with no further wait, so the draft has to be on
    // disk before the page leaves.
    EXPECT_EQ(QDir(folder).entryList({ QStringLiteral("*.json") }, QDir::Files).size(), 1);
}


// A navigation that drops the editor from elsewhere (a clicked notification's location, a tab switch) asks about
// the unpublished text as the back button does: "继续编辑" keeps page and text, "放弃" clears the draft and lets
// the navigation through.
TEST(PublishPostPageTest, ANavigationFromElsewhereAsksAboutTheUnpublishedText)
{
    NetworkClientFixture net;
    QTemporaryDir drafts;
    const QString folder = drafts.path();
    auto store = std::make_shared<PostDraftStore>(std::make_shared<FilePostDraftBackend>([folder] { return folder; }));
    ProviderContainer container { { networkClientProvider.overrideWithValue(net.client()),
        postDraftStoreProvider.overrideWithValue(store) } };
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a77"), QStringLiteral("entry_home"), QStringLiteral("r"),
            { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("77") });
    drainEvents();
    const std::shared_ptr<AppRouter> router = container.read(routerRefProvider);
    PublishPostPage::registerPages(*router, container);
    router->start();
    testsupport::runUntilSettled();
    router->view()->resize(390, 844);
    router->view()->show();
    // Waits for the exit dialog by object name, then clicks the action with the given label. A
    // hidden dialog is not accepted, which matters because the question comes up several times in
    // one test. ASSERT_TRUE returns only from this lambda, so after a failure here the test body
    // still runs on.
    const auto answer = [&](const QString &label) {
        NuvoAlertDialog *dialog = nullptr;
        ASSERT_TRUE(reached([&] {
            dialog = router->view()->window()->findChild<NuvoAlertDialog *>(QStringLiteral("publish-exit-dialog"));
            return dialog && dialog->isVisible();
        }));
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == label) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no action " << label.toStdString();
    };

    // Each case pairs a way of leaving that bypasses the back button with the path it must end on.
    // The callables use the router by reference, so they may run only while this test body is
    // active.
    const struct {
        const char *name;
        std::function<void()> leave;
        const char *landing;
    } cases[] = {
        { "a location from elsewhere", [&] { router->go(QStringLiteral("/messages")); }, "/messages" },
        { "a tab switch", [&] { router->goBranch(4, false); }, "/mine" },
    };
    // Keeps the push tasks of both rounds alive beyond the loop body, until the test ends.
    std::vector<QCoro::Task<QVariant>> pushed;
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        // Gives both rounds the same starting point; otherwise the second would begin on
        // "/messages", where the first one landed.
        router->go(QStringLiteral("/home"));
        testsupport::runUntilSettled();
        pushed.push_back(router->push(QStringLiteral("/publish?post_type=creator")));
        QPointer<PublishPostPage> page;
        ASSERT_TRUE(reached([&] {
            // Assigned anew on each poll: while another page is current the cast gives null, the
            // condition is false and the wait goes on.
            page = qobject_cast<PublishPostPage *>(router->currentPage());
            return page && !page->state().state().restoring;
        }));
        page->editor()->setPlainText(QStringLiteral("海边的傍晚"));

        // First attempt, answered with staying. The same page object must still be current and
        // hold its text; settling first gives a navigation that slipped through time to show
        // itself.
        each.leave();
        answer(QStringLiteral("继续编辑"));
        ASSERT_TRUE(reached([&] { return !page->state().state().exitDialogOpen; }));
        testsupport::runUntilSettled();
        ASSERT_EQ(router->currentPage(), page.data());
        EXPECT_EQ(page->editor()->toPlainText(), QStringLiteral("海边的傍晚"));

        // The same navigation is tried again and must ask again, so an earlier refusal may not be
        // remembered as an answer. This time the page is destroyed, which turns the QPointer null
        // and ends the wait.
        each.leave();
        answer(QStringLiteral("放弃"));
        ASSERT_TRUE(reached([&] { return !page; }));
        // Only the path is compared, so a query in the location would not matter.
        EXPECT_EQ(QUrl(router->currentLocation()).path(), QString::fromLatin1(each.landing));
        EXPECT_TRUE(QDir(folder).entryList({ QStringLiteral("*.json") }, QDir::Files).isEmpty()) << "nothing kept";
    }
}

// A small picture of one colour with a lighter band, as a picked photo would bring.
QByteArray publishPagePicture(const QColor &colour)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    // The band covers the full width from y = 300 to 379, so the picture is not one flat colour
    // when it shows up in a tile or a screenshot.
    painter.fillRect(QRect(0, 300, 640, 80), colour.lighter(150));
    // Ended by hand so that the painter has let go of the image before save() encodes it; left
    // alone it would stay active until the function returns.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Saves a PNG of the window when the environment variable names a folder; the name "wide" gives
// "publishflow-wide.png". In an ordinary run it returns before settling anything, so a test must
// do its own waiting and not count on this call for it.
void publishPageShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("MAROVANE_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    testsupport::runUntilSettled();
    window->grab().save(folder + QStringLiteral("/publishflow-") + name + QStringLiteral(".png"));
}

// Takes one editor from three picked images to a chosen community and a removed image. The uploads
// are answered by file name so that the grid holds one uploaded, one running and one failed image
// at the same time.
TEST(PublishPostPageTest, TheImageGridShowsEachUploadAndTheCommunityIsChosenFromTheSheet)
{
    NetworkClientFixture net;
    QTemporaryDir drafts;
    const QString folder = drafts.path();
    auto store = std::make_shared<PostDraftStore>(std::make_shared<FilePostDraftBackend>([folder] { return folder; }));
    // Kept under its scripted type so that the test can set the next pick later on; the override
    // below needs the pointer converted to the interface type.
    auto picker = std::make_shared<ScriptedImagePicker>();
    ProviderContainer container { { networkClientProvider.overrideWithValue(net.client()),
        postDraftStoreProvider.overrideWithValue(store),
        imagePickerProvider.overrideWithValue(std::static_pointer_cast<ImagePicker>(picker)) } };
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a77"), QStringLiteral("entry_home"), QStringLiteral("r"),
            { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("77") });
    drainEvents();
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/me/post-watermark"),
        FakeResponse::envelope(Json { { "eligible", true }, { "available", true }, { "enabled", true },
            { "scopes", Json::array({ "personal" }) }, { "watermark_text", "@小鹿" }, { "token", "t1" }, { "version", 1 } }));
    // 1.png succeeds, 2.png never gets an answer and so stays visibly uploading, and 3.png is
    // refused. The refusal arrives with HTTP status 200, so the failure has to be recognised by
    // the non-zero code in the envelope, and its message has to travel on to the tile.
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v2/post-images"), [](const RecordedRequest &request) {
        const QString name = request.formSections().value(0).filename;
        if (name == QLatin1String("2.png"))
            return FakeResponse::never();
        if (name == QLatin1String("3.png"))
            return FakeResponse::json(200, Json { { "code", 42201 }, { "message", "图片格式不支持" }, { "data", nullptr } });
        return FakeResponse::envelope(Json { { "source_id", "s-1" } });
    });
    // Two communities on a single page, as has_more is false. The first has no members at all,
    // which checks further down that zero is written out and not left blank.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/communities"),
        FakeResponse::envelope(Json { { "items",
                                          Json::array({ Json { { "id", 9 }, { "name", "海边摄影" }, { "member_count", 0 } },
                                              Json { { "id", 10 }, { "name", "城市漫步" }, { "member_count", 1280 } } }) },
            { "next_cursor", nullptr }, { "has_more", false } }));

    const std::shared_ptr<AppRouter> router = container.read(routerRefProvider);
    PublishPostPage::registerPages(*router, container);
    router->start();
    testsupport::runUntilSettled();
    auto pushed = router->push(QStringLiteral("/publish"));
    ASSERT_TRUE(reached([&] { return qobject_cast<PublishPostPage *>(router->currentPage()) != nullptr; }));
    QPointer<PublishPostPage> page = qobject_cast<PublishPostPage *>(router->currentPage());
    QWidget *window = router->view()->window();
    window->resize(390, 844);
    window->show();
    ASSERT_TRUE(reached([&] { return !page->state().state().restoring; }));
    PublishPostPageState &state = page->state();
    EXPECT_EQ(page->publishAction()->text(), QStringLiteral("发布"));
    // Restoring is over but the editor is still empty, and that alone keeps the action disabled.
    EXPECT_FALSE(page->publishAction()->isEnabled());

    page->editor()->setPlainText(QStringLiteral("周末去海边拍了几张照片，分享给大家。"));
    // Topics and location are put straight into the state, since choosing them is not what this
    // test is about.
    state.applyTopics({ ContentTopic { 5, QStringLiteral("旅行") }, ContentTopic { 8, QStringLiteral("摄影") } });
    state.applyLocation({ QStringLiteral("厦门·环岛路"), true });
    EXPECT_TRUE(page->publishAction()->isEnabled());

    // Must be set before the add tile is clicked, because that click is what asks the picker for
    // images.
    picker->next = { PickedImageFile { QStringLiteral("/home/me/1.png"), QStringLiteral("1.png"), {}, publishPagePicture(QColor(70, 130, 180)) },
        PickedImageFile { QStringLiteral("/home/me/2.png"), QStringLiteral("2.png"), {}, publishPagePicture(QColor(210, 120, 80)) },
        PickedImageFile { QStringLiteral("/home/me/3.png"), QStringLiteral("3.png"), {}, publishPagePicture(QColor(90, 160, 110)) } };
    QTest::mouseClick(page->imageGrid()->addTile(), Qt::LeftButton);
    // Waits for the first and third image only: the second never finishes, so a wait for all three
    // would run out. The size is tested first so that the indexes below it exist.
    ASSERT_TRUE(reached([&] {
        const auto &images = state.state().images;
        return images.size() == 3 && images[0].status == PublishPickedImage::Status::Uploaded
            && images[2].status == PublishPickedImage::Status::Failed;
    }));
    testsupport::runUntilIdle(); // the second upload never ends
    // The running and the failed image count as well: three picked out of nine gives "3/9".
    EXPECT_EQ(page->imageGrid()->countLabel()->text(), QStringLiteral("3/9"));
    EXPECT_TRUE(page->imageGrid()->sortButton()->isVisible());
    // Object names number the images from 1 and end in their status. An uploaded image has no such
    // status widget, while a running or failed one does.
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("post-image-1-uploaded")));
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("post-image-2-uploading")));
    auto *failed = page->findChild<QWidget *>(QStringLiteral("post-image-3-failed"));
    ASSERT_TRUE(failed);
    // The server's own message has to be what the failed tile announces, not a general failure
    // text.
    EXPECT_EQ(failed->accessibleName(), QStringLiteral("图片格式不支持"));
    // There is text to publish, yet the unfinished upload keeps the action disabled and changes
    // its label.
    EXPECT_EQ(page->publishAction()->text(), QStringLiteral("上传中"));
    EXPECT_FALSE(page->publishAction()->isEnabled());
    EXPECT_TRUE(page->watermarkRow()->isVisible());
    EXPECT_EQ(page->watermarkRow()->titleLabel()->text(), state.images().watermarkNotice());
    // The label is looked for by its text among all labels of the page, and a hidden one does not
    // count.
    bool shownChange = false;
    for (QLabel *label : page->findChildren<QLabel *>())
        shownChange = shownChange || (label->isVisible() && label->text() == QStringLiteral("修改"));
    EXPECT_TRUE(shownChange);
    publishPageShot(window, QStringLiteral("default"));
    window->resize(1400, 900);
    publishPageShot(window, QStringLiteral("wide"));
    // Back to the narrow size, so the row, the sheet and the clicks below are exercised in the
    // layout the test began with.
    window->resize(390, 844);

    MineSettingRow *communityRow = nullptr;
    for (MineSettingRow *row : page->findChildren<MineSettingRow *>()) {
        if (row->titleLabel()->text() == QStringLiteral("选择社区"))
            communityRow = row;
    }
    ASSERT_TRUE(communityRow);
    // Opens the sheet by keyboard, which covers focus and Return on the row; the mouse is used for
    // other steps.
    communityRow->setFocus();
    QTest::keyClick(communityRow, Qt::Key_Return);
    // The current sheet is asked for on each poll, since it is null until the sheet opens. Two
    // rows then show that the server's list has arrived.
    ASSERT_TRUE(reached([&] {
        PublishCommunitySheet *sheet = PublishCommunitySheet::current();
        return sheet && sheet->list()->isVisible() && sheet->list()->model()->rowCount() == 2;
    }));
    QListView *list = PublishCommunitySheet::current()->list();
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("海边摄影"));
    // The member text sits in the role after Qt::UserRole, apart from the name in the display
    // role. A count of 0 must read "0 成员".
    EXPECT_EQ(list->model()->index(0, 0).data(Qt::UserRole + 1).toString(), QStringLiteral("0 成员"));
    publishPageShot(window, QStringLiteral("communities"));
    // visualRect() answers in viewport coordinates and item views take their mouse events on the
    // viewport, so the click goes there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(list->model()->index(0, 0)).center());
    // The first row has id 9, so clicking it must put 9 into the state, its name into the
    // displayed value, and switch the scope to "community".
    ASSERT_TRUE(reached([&] { return state.state().communityId == 9; }));
    EXPECT_EQ(state.communityValue(), QStringLiteral("海边摄影"));
    EXPECT_EQ(state.scope(), QStringLiteral("community"));

    // Number 3 is the failed image. Removing it must work while the second upload is still open,
    // and leaves two.
    auto *remove = page->findChild<QAbstractButton *>(QStringLiteral("delete-post-image-3"));
    ASSERT_TRUE(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(reached([&] { return state.state().images.size() == 2; }));
}


// Builds a watermark policy in which only token, switch and version vary. Tests use these to tell
// which policy is in force: ("t2", false, 9) can only be the one read after a conflict.
Json publishPagePolicy(const char *token, bool enabled, int version)
{
    return Json { { "eligible", true }, { "available", true }, { "enabled", enabled },
        { "scopes", Json::array({ "personal" }) }, { "watermark_text", "@小鹿" }, { "token", token }, { "version", version } };
}

// The editor at "/publish" through the router, with one picked image uploaded as "s-1".
struct PublishPageHarness {
    // Members are destroyed from the bottom up: page pointer and router first, then the container,
    // and the draft folder and server last, so both outlive what uses them.
    NetworkClientFixture net;
    QTemporaryDir drafts;
    std::shared_ptr<ScriptedImagePicker> picker = std::make_shared<ScriptedImagePicker>();
    // Held by pointer because its overrides need the draft store, which is only built in the
    // constructor body.
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<AppRouter> router;
    QPointer<PublishPostPage> page;

    PublishPageHarness()
    {
        const QString folder = drafts.path();
        auto store = std::make_shared<PostDraftStore>(std::make_shared<FilePostDraftBackend>([folder] { return folder; }));
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()), postDraftStoreProvider.overrideWithValue(store),
            imagePickerProvider.overrideWithValue(std::static_pointer_cast<ImagePicker>(picker)) });
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a77"), QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("77") });
        drainEvents();
        // The default answer gives every upload the same id. A test that needs distinct ids
        // registers its own handler for this path afterwards, and that one has to take its place.
        net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v2/post-images"),
            FakeResponse::envelope(Json { { "source_id", "s-1" } }));
        router = container->read(routerRefProvider);
        PublishPostPage::registerPages(*router, *container);
        router->start();
        testsupport::runUntilSettled();
    }

    // Pushes the location and returns true once the editor is current and has finished restoring,
    // or false if either wait fails. Until then page may be null, so callers must assert the
    // result before using it. The push task is dropped on return, while the page stays open for
    // the test.
    bool open(const QString &location)
    {
        auto pushed = router->push(location);
        if (!reached([&] { return qobject_cast<PublishPostPage *>(router->currentPage()) != nullptr; }))
            return false;
        page = qobject_cast<PublishPostPage *>(router->currentPage());
        router->view()->window()->resize(390, 844);
        router->view()->window()->show();
        return reached([&] { return !page->state().state().restoring; });
    }

    // Returns copies of the matching requests in the order the server lists them, so tests can
    // read index 0 as the first one sent. Method and path must both match exactly.
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QString &method, const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : net.server.requests()) {
            if (request.method == method && request.path == path)
                found << request;
        }
        return found;
    }
};

// Follows one policy through three versions: the page loads 3, the first save is refused because 9
// is now current, and the second save, made against 9, yields 10. The page must then prepare its
// image again under the token that came with version 10.
TEST(PublishPostPageTest, TheWatermarkSheetReloadsAStaleVersionAndThePagePreparesWithTheSavedPolicy)
{
    PublishPageHarness h;
    const QString policyPath = QStringLiteral("/api/v2/me/post-watermark");
    const QString preparePath = QStringLiteral("/api/v2/post-publications/prepare");
    h.net.server.on(QStringLiteral("GET"), policyPath, FakeResponse::envelope(publishPagePolicy("t1", true, 3)));
    // The answer is the same for each prepare call, so what changed between calls can only be seen
    // in the request bodies, which is where the checks at the end look.
    h.net.server.on(QStringLiteral("POST"), preparePath,
        FakeResponse::envelope(Json { { "id", "pub-1" }, { "state", "ready" },
            { "image_urls", Json::array({ "https://cdn.example/prepared/1.jpg" }) } }));
    int saves = 0;
    h.net.server.on(QStringLiteral("PUT"), policyPath, [&](const RecordedRequest &) {
        if (++saves == 1) {
            // Someone changed the policy elsewhere: the sheet reads version 9 and asks again.
            h.net.server.on(QStringLiteral("GET"), policyPath, FakeResponse::envelope(publishPagePolicy("t2", false, 9)));
            // Again HTTP status 200: the conflict is told by the envelope's code alone.
            return FakeResponse::json(200, Json { { "code", 40904 }, { "message", "版本冲突" }, { "data", nullptr } });
        }
        // The GET answer moves along with the save, so a reload afterwards reads the same "t3"
        // policy that the PUT returned.
        h.net.server.on(QStringLiteral("GET"), policyPath, FakeResponse::envelope(publishPagePolicy("t3", false, 10)));
        return FakeResponse::envelope(publishPagePolicy("t3", false, 10));
    });
    ASSERT_TRUE(h.open(QStringLiteral("/publish")));
    PublishPostPageState &state = h.page->state();
    h.page->editor()->setPlainText(QStringLiteral("海边"));
    h.picker->next = { PickedImageFile { QStringLiteral("/home/me/1.png"), QStringLiteral("1.png"), {}, publishPagePicture(QColor(70, 130, 180)) } };
    QTest::mouseClick(h.page->imageGrid()->addTile(), Qt::LeftButton);
    // Only the add tile has been clicked, so the page must go from upload to prepared publication
    // without being asked.
    ASSERT_TRUE(reached([&] { return state.state().prepared.has_value(); }));
    EXPECT_EQ(h.page->watermarkRow()->titleLabel()->text(), QStringLiteral("图片水印：已开启 · 右下角昵称"));
    EXPECT_EQ(h.page->publishAction()->text(), QStringLiteral("发布"));
    EXPECT_TRUE(h.page->publishAction()->isEnabled());

    h.page->watermarkRow()->setFocus();
    QTest::keyClick(h.page->watermarkRow(), Qt::Key_Return);
    QWidget *window = h.router->view()->window();
    ASSERT_TRUE(reached([&] { return window->findChild<PostWatermarkSheet *>() != nullptr; }));
    // A QPointer, so that the polling below sees null and not a dead object should the sheet go
    // away.
    QPointer<PostWatermarkSheet> sheet = window->findChild<PostWatermarkSheet *>();
    sheet->saveButton()->click();
    ASSERT_TRUE(reached([&] {
        return sheet && sheet->viewModel()->state().error == QStringLiteral("设置已更新，请确认后保存");
    }));
    // Read without a further wait: when the error text appears, the reloaded version must already
    // be in place, since the next save depends on it.
    EXPECT_EQ(sheet->viewModel()->state().current.version, 9);
    sheet->saveButton()->click();
    // A prepared result from "t1" may still be present, so that alone proves nothing. The wait
    // also needs the new token and the end of the preparing phase.
    ASSERT_TRUE(reached([&] {
        return state.state().policy && state.state().policy->token == QStringLiteral("t3") && state.state().prepared
            && !state.state().preparing;
    }));
    const QList<RecordedRequest> puts = h.requestsTo(QStringLiteral("PUT"), policyPath);
    ASSERT_EQ(puts.size(), 2);
    // The version travels as a quoted entity tag: version 3 is sent as "3" including its quotes.
    // The second save must carry 9, the version the sheet reloaded, and not repeat 3.
    EXPECT_EQ(puts[0].header("If-Match"), QByteArray("\"3\""));
    EXPECT_EQ(puts[1].header("If-Match"), QByteArray("\"9\""));
    const QList<RecordedRequest> prepares = h.requestsTo(QStringLiteral("POST"), preparePath);
    // One prepare after the upload and one after the successful save. The refused save must not
    // cause another, so "t2" never reaches this path.
    ASSERT_EQ(prepares.size(), 2);
    EXPECT_EQ(prepares[1].json.value()["policy_token"], "t3");
    EXPECT_EQ(h.page->watermarkRow()->titleLabel()->text(), QStringLiteral("图片水印：未开启"));
}

TEST(PublishPostPageTest, APublishedTextPostReplacesTheEditorWithItsPage)
{
    PublishPageHarness h;
    // The id in the answer decides where the editor leads: 99 must give "/posts/99".
    h.net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts"),
        FakeResponse::envelope(Json { { "id", 99 }, { "content", "海边" }, { "comment_presentation", "v2" } }));
    const QString below = h.router->currentLocation();
    ASSERT_TRUE(h.open(QStringLiteral("/publish")));
    // Text without any image is enough to publish, so the action is enabled at once and no upload
    // or prepare step is involved.
    h.page->editor()->setPlainText(QStringLiteral("海边"));
    ASSERT_TRUE(h.page->publishAction()->isEnabled());
    QTest::mouseClick(h.page->publishAction(), Qt::LeftButton);
    ASSERT_TRUE(reached([&] { return h.router->currentLocation() == QStringLiteral("/posts/99"); }))
        << h.router->currentLocation().toStdString();
    // Replaced, not pushed: going back returns to the screen that opened the editor.
    h.router->pop();
    ASSERT_TRUE(reached([&] { return h.router->currentLocation() == below; }))
        << h.router->currentLocation().toStdString();
}

// Reordering may cost a second prepare call but no second upload, because the source ids from the
// first upload are still known.
TEST(PublishPostPageTest, SortingOnThePagePreparesTheNewOrderWithoutUploadingAgain)
{
    PublishPageHarness h;
    // Takes the place of the harness's single id. The file name is cut at the first dot, so
    // "1.png" gives "s-1" and "2.png" gives "s-2", which makes the order visible in the prepare
    // request.
    h.net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v2/post-images"), [](const RecordedRequest &request) {
        const QString name = request.formSections().value(0).filename.section(u'.', 0, 0);
        return FakeResponse::envelope(Json { { "source_id", "s-" + name.toStdString() } });
    });
    h.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/me/post-watermark"),
        FakeResponse::envelope(publishPagePolicy("t1", false, 1)));
    h.net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v2/post-publications/prepare"),
        FakeResponse::envelope(Json { { "id", "pub-1" }, { "state", "ready" },
            { "image_urls", Json::array({ "https://cdn.example/p/1.jpg", "https://cdn.example/p/2.jpg" }) } }));
    ASSERT_TRUE(h.open(QStringLiteral("/publish")));
    PublishPostPageState &state = h.page->state();
    h.picker->next = { PickedImageFile { QStringLiteral("/m/1.png"), QStringLiteral("1.png"), {}, publishPagePicture(Qt::red) },
        PickedImageFile { QStringLiteral("/m/2.png"), QStringLiteral("2.png"), {}, publishPagePicture(Qt::blue) } };
    QTest::mouseClick(h.page->imageGrid()->addTile(), Qt::LeftButton);
    // The first prepare has to be over before sorting begins; otherwise the count of two prepare
    // calls below would depend on timing.
    ASSERT_TRUE(reached([&] { return state.state().prepared.has_value(); }));

    QTest::mouseClick(h.page->imageGrid()->sortButton(), Qt::LeftButton);
    ASSERT_TRUE(reached([] { return PostImageSortSheet::current() != nullptr; }));
    PostImageSortSheet *sheet = PostImageSortSheet::current();
    // Moves the second row to the front, turning the order 1, 2 into 2, 1. The page takes it over
    // after the done button is clicked.
    sheet->model()->move(1, 0);
    sheet->doneButton()->click();
    // Local ids follow the order of picking from 1, so finding 2 at the front shows that the new
    // order has arrived. The last two conditions wait until its prepare call has finished.
    ASSERT_TRUE(reached([&] {
        return state.state().images.size() == 2 && state.state().images[0].localId == 2 && state.state().prepared
            && !state.state().preparing;
    }));
    const QList<RecordedRequest> prepares
        = h.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v2/post-publications/prepare"));
    ASSERT_EQ(prepares.size(), 2);
    EXPECT_EQ(prepares[1].json.value()["source_ids"], Json::array({ "s-2", "s-1" }));
    // Still the two uploads of the original pick.
    EXPECT_EQ(h.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v2/post-images")).size(), 2);
    EXPECT_EQ(h.page->watermarkRow()->titleLabel()->text(), QStringLiteral("图片水印：未开启"));
}

} // namespace
