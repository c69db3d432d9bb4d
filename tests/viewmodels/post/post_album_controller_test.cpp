/*
 * Covers saving an image from a post's album: which images may be saved, how the server's
 * eligibility answer is applied, and what the user is told. The fixture builds a controller whose
 * environment callbacks read fixture fields, so a test can change the session, the repository or
 * the save routine after the album is open. A save goes from the controller to the saver, which
 * calls back through canWrite to ask the repository, and ends in a toast, a settings prompt, a
 * close request or silence. The last test puts the real save routine in place of the fake ones.
 */
#include "api/client/api_exception.h"
#include "api/media/fake_post_media_repository.h"
#include "services/im/chat_attachment_errors.h"
#include "services/im/chat_attachment_saver.h"
#include "support/fake_api_server.h"
#include "support/run_task.h"
#include "viewmodels/post/post_album_controller.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Holds both sides of a session comparison: identity and repository are what the album was opened
// with, current and currentRepository what the environment reports now. They start equal, and
// changing one of the latter makes an open album stale.
class PostAlbumControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePostMediaRepository> repository = std::make_shared<FakePostMediaRepository>();
    std::shared_ptr<PostMediaRepository> currentRepository = repository;
    SessionIdentity identity { 1, QStringLiteral("u1") };
    SessionIdentity current = identity;
    QStringList toasts;
    QList<QString> asked;
    bool settingsAnswer = true;
    int settingsOpened = 0;
    // Has to be assigned before a save gets as far as saveImage, since calling an empty
    // std::function throws.
    std::function<QCoro::Task<bool>(ChatAttachmentSaveRequest)> saver;
    int closed = 0;

    void SetUp() override
    {
        // By default the server still lists three images for the post, so a9-0 to a9-2 stay
        // eligible.
        repository->onFetch = [](const QList<qint64> &ids) {
            return QList<PostMediaSet> { FakePostMediaRepository::setFor(ids.front(), 3) };
        };
    }

    // Opens post 9 with three images on a9-0. The callbacks capture the fixture, so the controller
    // must not outlive it.
    std::unique_ptr<PostAlbumController> album()
    {
        PostAlbumArgs args;
        args.postId = 9;
        args.mediaSet = FakePostMediaRepository::setFor(9, 3);
        args.initialAssetId = QStringLiteral("a9-0");
        args.repository = repository;
        args.sessionIdentity = identity;
        PostAlbumEnvironment environment;
        // Read at the time of the call rather than copied now, which lets a test change the
        // session under an open album.
        environment.sessionIdentity = [this] { return current; };
        environment.repository = [this] { return currentRepository; };
        environment.saveImage = [this](ChatAttachmentSaveRequest request) { return saver(std::move(request)); };
        environment.showToast = [this](const QString &message) { toasts.append(message); };
        environment.askOpenSettings = [this](QString message) -> QCoro::Task<bool> {
            asked.append(message);
            co_return settingsAnswer;
        };
        environment.openSettings = [this] { ++settingsOpened; };
        auto controller = std::make_unique<PostAlbumController>(std::move(args), std::move(environment));
        // Counts the signals instead of noting that one came, so a repeated close request would
        // show up as a higher number.
        QObject::connect(controller.get(), &PostAlbumController::closeRequested, [this] { ++closed; });
        return controller;
    }

    // Runs the write check three times, as the save routine does, then reports a written file.
    static QCoro::Task<bool> checkingSaver(ChatAttachmentSaveRequest request)
    {
        // Each pass awaits one answer, and the first refusal ends the save with false, as a
        // cancelled dialog would.
        for (int i = 0; i < 3; ++i) {
            auto checking = request.canWrite();
            if (!co_await std::move(checking))
                co_return false;
        }
        co_return true;
    }
};

TEST_F(PostAlbumControllerTest, ASaveAsksTheServerAtEveryStepAndNamesTheFileAfterThePostAndAsset)
{
    auto controller = album();
    std::optional<ChatAttachmentSaveRequest> seen;
    saver = [&](ChatAttachmentSaveRequest request) {
        // Copied before the request is moved on, so its fields can still be checked after the
        // save.
        seen = request;
        return checkingSaver(std::move(request));
    };
    runTask(controller->save(QStringLiteral("a9-1")));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->fileName, QStringLiteral("post-9-a9-1"));
    EXPECT_TRUE(seen->isImage);
    EXPECT_EQ(seen->url, QUrl(QStringLiteral("https://cdn.example/d/a9-1.png")));
    // 10 × 1024 × 1024 bytes.
    EXPECT_EQ(seen->maxBytes, 10'485'760);
    EXPECT_TRUE(seen->isActive());
    // One repository call for each of the three checks in checkingSaver: an earlier answer is not
    // reused.
    EXPECT_EQ(repository->calls.size(), 3);
    // The toast counts from one, so the asset at index 1 is the second image.
    EXPECT_EQ(toasts, QStringList { QStringLiteral("已保存第2张图片") });
    EXPECT_EQ(closed, 0);
}

TEST_F(PostAlbumControllerTest, OnlyHttpsDownloadAddressesWithAHostCanBeSaved)
{
    auto controller = album();
    EXPECT_TRUE(controller->canSave(QStringLiteral("a9-0")));
    EXPECT_FALSE(controller->canSave(QStringLiteral("missing")));
    // Starting from the args of an album that can save a9-0, only the first image's address
    // changes, so the address alone explains the refusal.
    PostAlbumArgs args = controller->args();
    // One plain-http address, one https address with an empty host, and one file address.
    for (const QString &address : { QStringLiteral("http://cdn.example/a.png"), QStringLiteral("https:///a.png"),
             QStringLiteral("file:///etc/passwd") }) {
        SCOPED_TRACE(address.toStdString());
        args.mediaSet.images[0].downloadUrl = address;
        // Given an empty environment: canSave has to decide from the args without calling back.
        PostAlbumController other(args, {});
        EXPECT_FALSE(other.canSave(QStringLiteral("a9-0")));
    }
}

TEST_F(PostAlbumControllerTest, TheServersAnswerDecidesBetweenClosingAToastAndSilence)
{
    struct Case {
        const char *name;
        std::function<QList<PostMediaSet>(const QList<qint64> &)> answer;
        QStringList toasts;
        int closed;
    };
    // An answer that rules the image out, by a set that lacks it or by a 403, closes the album
    // without a toast. A 500 settles nothing, so the album stays open and asks for a retry.
    const QList<Case> cases = {
        { "image gone",
            [](const QList<qint64> &) { return QList<PostMediaSet> { FakePostMediaRepository::setFor(9, 1) }; }, {},
            1 },
        { "refused",
            [](const QList<qint64> &) -> QList<PostMediaSet> {
                throw ApiException(ApiExceptionType::unknown, QStringLiteral("x"), {}, {}, 403);
            },
            {}, 1 },
        { "server failure",
            [](const QList<qint64> &) -> QList<PostMediaSet> {
                throw ApiException(ApiExceptionType::server, QStringLiteral("x"), {}, {}, 500);
            },
            { QStringLiteral("图片资格暂无法确认，请重试") }, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives for the whole test, so the toasts and the close count must be reset
        // for each row.
        toasts.clear();
        closed = 0;
        repository->onFetch = c.answer;
        auto controller = album();
        saver = checkingSaver;
        // a9-2 is the third image, so it is absent from the one-image set in the first row.
        runTask(controller->save(QStringLiteral("a9-2")));
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_EQ(closed, c.closed);
    }
}

TEST_F(PostAlbumControllerTest, SaveFailuresShowTheirToastsAndACancelledDialogShowsNothing)
{
    struct Case {
        const char *name;
        std::function<QCoro::Task<bool>(ChatAttachmentSaveRequest)> saver;
        QStringList toasts;
        int asked;
        int opened;
    };
    const QList<Case> cases = {
        { "cancelled dialog", [](ChatAttachmentSaveRequest) -> QCoro::Task<bool> { co_return false; }, {}, 0, 0 },
        { "too large",
            [](ChatAttachmentSaveRequest) -> QCoro::Task<bool> {
                throw ChatAttachmentErrors::tooLarge();
                // Not reached, but a co_return makes the lambda a coroutine. The exception is then
                // kept in the task and thrown where it is awaited, as with a real asynchronous
                // save.
                co_return true;
            },
            { QStringLiteral("保存失败，请检查网络、权限及可用空间") }, 0, 0 },
        { "denied",
            [](ChatAttachmentSaveRequest) -> QCoro::Task<bool> {
                throw ChatAttachmentErrors::saveDenied(QStringLiteral("无法访问相册"), false);
                co_return true;
            },
            { QStringLiteral("无法访问相册") }, 0, 0 },
        { "denied with settings",
            [](ChatAttachmentSaveRequest) -> QCoro::Task<bool> {
                // With true as the second argument the message goes to the settings question
                // instead of a toast. settingsAnswer is true, so the settings are opened as well.
                throw ChatAttachmentErrors::saveDenied(QStringLiteral("需要存储权限"), true);
                co_return true;
            },
            {}, 1, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        asked.clear();
        settingsOpened = 0;
        auto controller = album();
        saver = c.saver;
        runTask(controller->save(QStringLiteral("a9-0")));
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_EQ(asked.size(), c.asked);
        EXPECT_EQ(settingsOpened, c.opened);
    }
}

TEST_F(PostAlbumControllerTest, ASessionChangeClosesTheAlbumAndAbandonsTheSaveSilently)
{
    auto controller = album();
    Completer<bool> gate;
    // Holds the save at the gate until the session has changed, and asks for write permission only
    // after that.
    saver = [&](ChatAttachmentSaveRequest request) -> QCoro::Task<bool> {
        auto waiting = gate.future();
        co_await std::move(waiting);
        auto checking = request.canWrite();
        co_return co_await std::move(checking);
    };
    // The task runs up to the gate at once, so the save is already under way when the identity
    // changes.
    auto saving = controller->save(QStringLiteral("a9-0"));
    current = SessionIdentity { 2, QStringLiteral("u2") };
    controller->checkSession();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(controller->isActive());
    gate.complete(true);
    runTask(std::move(saving));
    EXPECT_TRUE(toasts.isEmpty());
    // The late canWrite is turned down without a request, because the session no longer matches.
    EXPECT_TRUE(repository->calls.isEmpty());

    // A new repository instance closes it too.
    current = identity;
    // The identity is back to the original, so the replaced repository is the one difference
    // checkSession can find. The count goes from 1 to 2, one close for each album.
    auto other = album();
    currentRepository = std::make_shared<FakePostMediaRepository>();
    other->checkSession();
    EXPECT_EQ(closed, 2);
}

TEST_F(PostAlbumControllerTest, ASecondSaveOfTheSameImageWhileTheFirstRunsIsDropped)
{
    auto controller = album();
    Completer<bool> gate;
    int saves = 0;
    saver = [&](ChatAttachmentSaveRequest) -> QCoro::Task<bool> {
        ++saves;
        auto waiting = gate.future();
        co_return co_await std::move(waiting);
    };
    auto first = controller->save(QStringLiteral("a9-0"));
    // Has to finish while the gate is still shut, which it can only do by giving up instead of
    // joining the first save.
    runTask(controller->save(QStringLiteral("a9-0")));
    EXPECT_EQ(saves, 1);
    // The gate stays completed, so the third save below passes straight through it.
    gate.complete(true);
    runTask(std::move(first));
    EXPECT_EQ(toasts, QStringList { QStringLiteral("已保存第1张图片") });
    // Once it ended, the same image may be saved again.
    runTask(controller->save(QStringLiteral("a9-0")));
    EXPECT_EQ(saves, 2);
}

TEST_F(PostAlbumControllerTest, AnImageOverTenMebibytesIsNotSavedWithTheRealSaveRoutine)
{
    FakeApiServer server;
    QTemporaryDir dir;
    // One byte over the limit, then exactly the limit: the boundary itself is still allowed.
    for (const qint64 size : { qint64(10'485'761), qint64(10'485'760) }) {
        SCOPED_TRACE(size);
        toasts.clear();
        QByteArray body(size, '\0');
        // Four bytes replace four, so the body keeps its exact size.
        body.replace(0, 4, QByteArray::fromHex("89504e47"));
        server.on(QStringLiteral("GET"), QStringLiteral("/d/a9-0.png"),
            FakeResponse::raw(200, body, QByteArrayLiteral("image/png")));
        auto controller = album();
        saver = [&](ChatAttachmentSaveRequest request) {
            // Only the address and the loopback permission are changed; maxBytes stays as the
            // controller set it.
            request.url = QUrl(server.baseUrl() + QStringLiteral("/d/a9-0.png"));
            request.allowLoopbackHttpForTests = true;
            ChatAttachmentSaveContext context;
            context.cacheDirectory = dir.path();
            // Both limits in the context are well above the two bodies (28 and 100 MiB), so a
            // refusal has to come from the request's own limit.
            context.imageMaxBytes = 29'360'128;
            context.fileMaxBytes = 104'857'600;
            context.chooseLocation = [&](QString name) -> QCoro::Task<std::optional<QString>> {
                // The prefix turns the suggested name into out-post-9-a9-0.png. The request's file
                // name had no extension, so .png was added on the way here.
                co_return dir.filePath(QStringLiteral("out-") + name);
            };
            return saveChatAttachment(std::move(request), std::move(context));
        };
        runTask(controller->save(QStringLiteral("a9-0")), std::chrono::seconds(30));
        if (size > PostAlbumController::kSaveLimitBytes) {
            EXPECT_EQ(toasts, QStringList { QStringLiteral("保存失败，请检查网络、权限及可用空间") });
        } else {
            EXPECT_EQ(toasts, QStringList { QStringLiteral("已保存第1张图片") });
            EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out-post-9-a9-0.png"))));
        }
    }
}

} // namespace
