/*
 * Tests how picked files become uploads and then one prepared publication, through a page opened
 * on the loopback server. Uploading gives an image its source id; the ids in list order, the
 * post's scope and the policy token are then the input of the preparation, whose answer is the
 * preview. The work is asynchronous, so a test waits with runUntil on the page state or on the
 * number of recorded requests before it checks them. Routes that never answer or answer late hold
 * the queue in a state that would otherwise pass quickly.
 */
#include "viewmodels/post/publish_image_queue.h"

#include "viewmodels/post/publish_flow_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryFile>

using namespace testsupport;

namespace {

using ImageStatus = PublishPickedImage::Status;

QList<int> publishImageIds(const PublishPostPageState &page)
{
    // The ids come in list order, so one comparison checks numbering, deletion and reordering.
    QList<int> ids;
    for (const PublishPickedImage &image : page.state().images)
        ids << image.localId;
    return ids;
}

int publishCountStatus(const PublishPostPageState &page, ImageStatus status)
{
    int count = 0;
    for (const PublishPickedImage &image : page.state().images)
        count += image.status == status ? 1 : 0;
    return count;
}

TEST(PublishImageQueueTest, PickedFilesAreNamedTypedCountedAndCappedAtNine)
{
    PublishFlowFixture f;
    // Without an answer no image gets a source id, so the list is checked with no preparation
    // changing the page meanwhile.
    f.net.server.on(QStringLiteral("POST"), kPublishUploadPath, FakeResponse::never());
    auto page = f.open();
    QSignalSpy toasts(page.get(), &PublishPostPageState::toastRequested);

    // close() leaves the file on disk until this object is destroyed, so the queue can still read
    // it by its path.
    QTemporaryFile onDisk;
    ASSERT_TRUE(onDisk.open());
    onDisk.write("\x89PNG-from-disk");
    onDisk.close();
    // No bytes are given here, which makes the queue read the file from the path. The gone.jpg
    // entry below takes the same road and fails.
    PickedImageFile fromDisk { onDisk.fileName(), QStringLiteral("ignored"), {}, std::nullopt };
    // Eight files go in and three are refused: the empty one, the one a single byte over
    // kMaxImageFileBytes, and the one whose path does not exist. That leaves the five images and
    // the toast's count of 3 checked below.
    f.pick(*page,
        { publishPickedBytes(QStringLiteral("a.PNG")), publishPickedBytes(QStringLiteral("b.heic")),
            publishPickedBytes(QStringLiteral("c.webp")), publishPickedBytes(QStringLiteral("d.png"), "x", "image/gif"),
            publishPickedBytes(QStringLiteral("empty.jpg"), QByteArray()),
            publishPickedBytes(QStringLiteral("huge.jpg"), QByteArray(PublishImageQueue::kMaxImageFileBytes + 1, 'x')),
            PickedImageFile { QStringLiteral("/nowhere/gone.jpg"), QStringLiteral("gone.jpg"), {}, std::nullopt },
            fromDisk });

    ASSERT_EQ(f.picker->requests.size(), 1);
    EXPECT_EQ(f.picker->requests[0].limit, 9);
    EXPECT_EQ(f.picker->requests[0].imageQuality, 88);
    ASSERT_TRUE(f.picker->requests[0].maxSize);
    EXPECT_EQ(f.picker->requests[0].maxSize->width(), 1920);
    // A reference into the page's state, so the checks after the second pick see the longer list.
    const auto &images = page->state().images;
    ASSERT_EQ(images.size(), 5);
    // The extension is matched without regard to case, as a.PNG shows, and b.heic ends up as
    // image/jpeg. A type given with the file wins over the extension: d.png stays image/gif.
    const struct {
        const char *name;
        const char *mime;
    } expected[] = { { "a.PNG", "image/png" }, { "b.heic", "image/jpeg" }, { "c.webp", "image/webp" },
        { "d.png", "image/gif" } };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Only what follows the last separator of the Windows path is the name: the local folders never leave the device.
        EXPECT_EQ(images[i].fileName, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(images[i].mimeType, QString::fromUtf8(expected[i].mime));
    }
    EXPECT_EQ(images[4].bytes, QByteArray("\x89PNG-from-disk"));
    // The content is not looked at: the bytes start like a PNG, but no type was given and neither
    // name nor path has an image extension, so the type falls back to image/jpeg.
    EXPECT_EQ(images[4].mimeType, QStringLiteral("image/jpeg"));
    // Refused files use up no id, so the numbers run without a gap although three files were
    // dropped in between.
    EXPECT_EQ(publishImageIds(*page), (QList<int> { 1, 2, 3, 4, 5 }));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("3 张图片读取失败，请重新选择"));

    // Five more of which only four fit: the rest is dropped without a word.
    toasts.clear();
    f.pick(*page,
        { publishPickedBytes(QStringLiteral("6.jpg")), publishPickedBytes(QStringLiteral("7.jpg")),
            publishPickedBytes(QStringLiteral("8.jpg")), publishPickedBytes(QStringLiteral("9.jpg")),
            publishPickedBytes(QStringLiteral("10.jpg")) });
    ASSERT_EQ(images.size(), 9);
    // 5 images plus 4 make the limit of 9, and files are taken in the order picked, so 10.jpg is
    // the one left out.
    EXPECT_EQ(images.last().fileName, QStringLiteral("9.jpg"));
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_FALSE(page->images().canPick());

    // Here the picker itself fails, not one of its files, which has a message of its own. The
    // second page starts with an empty list, so it is allowed to pick.
    f.picker->failNext = true;
    auto other = f.open(QStringLiteral("/publish?post_type=creator"));
    QSignalSpy otherToasts(other.get(), &PublishPostPageState::toastRequested);
    runTask(other->images().pickImages(nullptr));
    ASSERT_EQ(otherToasts.size(), 1);
    EXPECT_EQ(otherToasts[0][0].toString(), QStringLiteral("无法读取所选图片，请检查相册权限"));
    // The picking state has to end on the failure path too, not just after a successful pick.
    EXPECT_FALSE(other->state().picking);
}

TEST(PublishImageQueueTest, ThreeUploadsRunAtOnceAndADeletedOneMakesRoomForTheNext)
{
    PublishFlowFixture f;
    // Unanswered uploads keep their slots, so the fourth image stays queued until the test frees
    // one.
    f.net.server.on(QStringLiteral("POST"), kPublishUploadPath, FakeResponse::never());
    auto page = f.open();
    f.pick(*page,
        { publishPickedBytes(QStringLiteral("1.png")), publishPickedBytes(QStringLiteral("2.jpg")),
            publishPickedBytes(QStringLiteral("3.jpg")), publishPickedBytes(QStringLiteral("4.jpg")) });
    // Waiting for the requests at the server, not just for the state, makes sure that their form
    // data can be read below.
    runUntil([&] { return f.requestsTo(kPublishUploadPath).size() == 3; });
    EXPECT_EQ(page->state().activeUploads, 3);
    EXPECT_EQ(publishCountStatus(*page, ImageStatus::Uploading), 3);
    EXPECT_EQ(page->state().images[3].status, ImageStatus::Queued);
    EXPECT_EQ(page->publisher().actionText(), QStringLiteral("上传中"));

    const QList<RecordedRequest::FormSection> sections = f.requestsTo(kPublishUploadPath).first().formSections();
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0].name, QStringLiteral("file"));
    EXPECT_EQ(sections[0].filename, QStringLiteral("1.png"));
    EXPECT_EQ(sections[0].contentType, QByteArray("image/png"));

    // Local ids start at 1 in the order picked, so this removes 2.jpg while its upload is running.
    // The free slot goes to 4.jpg: active uploads are 3 - 1 + 1 = 3, while the server has now
    // recorded 4 requests.
    page->images().deleteImage(2);
    runUntil([&] { return f.requestsTo(kPublishUploadPath).size() == 4; });
    EXPECT_EQ(publishImageIds(*page), (QList<int> { 1, 3, 4 }));
    EXPECT_EQ(page->state().activeUploads, 3);
    // After the deletion index 2 is the image that was fourth before.
    EXPECT_EQ(page->state().images[2].status, ImageStatus::Uploading);
    EXPECT_EQ(f.requestsTo(kPublishUploadPath).last().formSections().value(0).filename, QStringLiteral("4.jpg"));

    // Leaving stops every upload; nothing of an old upload comes back afterwards.
    page->requestExit();
    page.reset();
    // Running the events after the page is destroyed gives late upload callbacks the chance to
    // arrive, when they must no longer touch it.
    testsupport::runUntilSettled();
}

TEST(PublishImageQueueTest, ProgressIsThinnedAndAFailedUploadIsRetried)
{
    PublishFlowFixture f;
    int uploads = 0;
    // The three attempts get three kinds of answer: a refusal with a message, a success without a
    // source id, and a success whose id is a number.
    f.net.server.on(QStringLiteral("POST"), kPublishUploadPath, [&uploads](const RecordedRequest &) {
        ++uploads;
        // The HTTP status is 200, so the failure has to be taken from the code in the body, and
        // its message is what the image shows.
        if (uploads == 1)
            return FakeResponse::json(200, Json { { "code", 42201 }, { "message", "图片格式不支持" }, { "data", nullptr } });
        if (uploads == 2)
            return FakeResponse::envelope(Json { { "url", "https://cdn.example/x.jpg" } });
        return FakeResponse::envelope(Json { { "source_id", 42 } });
    });
    auto page = f.open();
    f.pick(*page, { publishPickedBytes(QStringLiteral("a.jpg")) });
    runUntil([&] { return page->state().images[0].status == ImageStatus::Failed; });
    EXPECT_EQ(page->state().images[0].error, QStringLiteral("图片格式不支持"));
    EXPECT_EQ(page->publisher().actionText(), QStringLiteral("图片失败"));
    // A failed image blocks publishing until it is retried or removed.
    EXPECT_FALSE(page->publisher().actionEnabled());

    page->images().retryUpload(1);
    // Failed is also how the first attempt ended, so the counter ties the wait to the second one.
    runUntil([&] { return page->state().images[0].status == ImageStatus::Failed && uploads == 2; });
    // An answer without the source id is a failure of its own.
    EXPECT_EQ(page->state().images[0].error, QStringLiteral("上传失败，点击重试"));

    page->images().retryUpload(1);
    // No events are processed from here to the next runUntil, so the third answer cannot arrive
    // and overwrite the progress values set by hand.
    EXPECT_EQ(page->state().images[0].status, ImageStatus::Uploading);
    EXPECT_FALSE(page->state().images[0].error);
    // Progress of the running upload: 0.49 shows, 0.5 is too small a step, 1.0 always shows.
    page->images().applyProgress(1, 49, 100);
    // The step is measured from the value last shown: 0.50 - 0.49 = 0.01 is dropped, while 0.52 -
    // 0.49 = 0.03 below is shown.
    page->images().applyProgress(1, 50, 100);
    EXPECT_DOUBLE_EQ(page->state().images[0].progress, 0.49);
    page->images().applyProgress(1, 52, 100);
    EXPECT_DOUBLE_EQ(page->state().images[0].progress, 0.52);
    // A total of 0 gives no fraction, so the report is ignored and there is no division by zero.
    page->images().applyProgress(1, 7, 0);
    EXPECT_DOUBLE_EQ(page->state().images[0].progress, 0.52);
    runUntil([&] { return page->state().images[0].status == ImageStatus::Uploaded; });
    // The server sent the number 42; the asset id is kept as text.
    EXPECT_EQ(page->state().images[0].assetId, QStringLiteral("42"));
    EXPECT_DOUBLE_EQ(page->state().images[0].progress, 1.0);
}

TEST(PublishImageQueueTest, PreparationIsFingerprintedAndKeepsItsKeyForTheSameInput)
{
    PublishFlowFixture f;
    int prepares = 0;
    // The first call fails and later ones succeed. The answer holds as many addresses as ids were
    // sent, since fewer would count as a failed preparation, and its id carries the call's number,
    // so the first success is pub-2.
    f.net.server.on(QStringLiteral("POST"), kPublishPreparePath, [&prepares](const RecordedRequest &request) {
        if (++prepares == 1)
            return FakeResponse::json(503, Json { { "code", 50301 }, { "message", "服务繁忙" }, { "data", nullptr } });
        const qsizetype count = request.json ? (*request.json)["source_ids"].size() : 0;
        return FakeResponse::envelope(publishPreparedJson(QStringLiteral("pub-%1").arg(prepares), count));
    });
    auto page = f.open();
    f.pick(*page, { publishPickedBytes(QStringLiteral("1.jpg")), publishPickedBytes(QStringLiteral("2.jpg")) });
    // The page can look settled before the preparation was sent, so the counter is part of the
    // condition.
    runUntil([&] { return publishImagesSettled(*page) && prepares == 1; });
    EXPECT_FALSE(page->state().prepared);
    ASSERT_TRUE(page->state().prepareError);
    // The notice line doubles as the place where the preparation's error is shown.
    EXPECT_EQ(page->images().watermarkNotice(), *page->state().prepareError);
    EXPECT_TRUE(page->images().canRetryPreparation());
    EXPECT_FALSE(page->publisher().actionEnabled());

    page->images().startPreparation();
    runUntil([&] { return page->state().prepared.has_value(); });
    QList<RecordedRequest> sent = f.requestsTo(kPublishPreparePath);
    ASSERT_EQ(sent.size(), 2);
    // Comparing the raw bytes pins the order of the fields as well as their values.
    EXPECT_EQ(sent[1].body, QByteArray(R"({"post_type":"personal","policy_token":"tok-1","source_ids":["s-1","s-2"]})"));
    // A retry of the same input is the same request under the same key.
    EXPECT_FALSE(sent[1].header("Idempotency-Key").isEmpty());
    EXPECT_EQ(sent[1].header("Idempotency-Key"), sent[0].header("Idempotency-Key"));
    // The fingerprint lists the source ids in order, the scope, the community id (null here) and
    // the policy token. A change in one of them makes the preview outdated.
    EXPECT_EQ(page->state().preparedKey, QStringLiteral(R"([["s-1","s-2"],"personal",null,"tok-1"])"));
    EXPECT_EQ(page->images().watermarkNotice(), QStringLiteral("图片水印：已开启 · 右下角昵称"));

    // Nothing changed: the policy is read again, nothing is prepared again.
    EXPECT_TRUE(runTask(page->images().prepareImages()));
    EXPECT_EQ(f.requestsTo(kPublishPreparePath).size(), 2);

    // Another order drops the preview and prepares the new order without uploading again.
    page->images().applyOrder({ 2, 1 });
    EXPECT_FALSE(page->state().prepared);
    runUntil([&] { return page->state().prepared.has_value() && !page->state().preparing; });
    sent = f.requestsTo(kPublishPreparePath);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[2].json.value()["source_ids"], Json::array({ "s-2", "s-1" }));
    EXPECT_NE(sent[2].header("Idempotency-Key"), sent[1].header("Idempotency-Key"));
    EXPECT_EQ(f.requestsTo(kPublishUploadPath).size(), 2);

    // Orders that are no permutation of the images change nothing.
    for (const QList<qint64> &order : { QList<qint64> { 1 }, QList<qint64> { 1, 1 }, QList<qint64> { 1, 7 } }) {
        page->images().applyOrder(order);
        EXPECT_TRUE(page->state().prepared);
    }

    // Another community: scope "community" with its id, under a new key.
    page->applyCommunity(9, QStringLiteral("海边"));
    runUntil([&] { return page->state().prepared.has_value() && !page->state().preparing; });
    sent = f.requestsTo(kPublishPreparePath);
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[3].body,
        QByteArray(R"({"post_type":"community","community_id":9,"policy_token":"tok-1","source_ids":["s-2","s-1"]})"));
    EXPECT_NE(sent[3].header("Idempotency-Key"), sent[2].header("Idempotency-Key"));
    EXPECT_EQ(page->publisher().actionText(), QStringLiteral("发布"));
}

TEST(PublishImageQueueTest, ChangesDuringAPreparationLeadToOneMoreForTheLatestInput)
{
    PublishFlowFixture f;
    // The delay of 200 ms keeps the first preparation running while the test edits the list. The
    // id holds the number of sources, so pub-3 would be the outdated answer and pub-2 the current
    // one.
    f.net.server.on(QStringLiteral("POST"), kPublishPreparePath, [](const RecordedRequest &request) {
        const qsizetype count = request.json ? (*request.json)["source_ids"].size() : 0;
        return FakeResponse::envelope(publishPreparedJson(QStringLiteral("pub-%1").arg(count), count)).withDelay(200);
    });
    auto page = f.open();
    f.pick(*page,
        { publishPickedBytes(QStringLiteral("1.jpg")), publishPickedBytes(QStringLiteral("2.jpg")),
            publishPickedBytes(QStringLiteral("3.jpg")) });
    runUntil([&] { return f.requestsTo(kPublishPreparePath).size() == 1; });
    ASSERT_TRUE(page->state().preparing);
    EXPECT_EQ(page->publisher().actionText(), QStringLiteral("处理中"));

    // Both changes happen before the first answer arrives. They are gathered into a single further
    // request, which is why two are expected in all and not three.
    page->images().deleteImage(1);
    page->images().applyOrder({ 3, 2 });
    EXPECT_EQ(page->images().watermarkNotice(), QStringLiteral("正在生成发布图片预览…"));
    runUntil([&] { return page->state().prepared.has_value() && !page->state().preparing; });
    // A surplus preparation would be sent late, so the events run out before the requests are
    // counted.
    testsupport::runUntilSettled();
    const QList<RecordedRequest> sent = f.requestsTo(kPublishPreparePath);
    ASSERT_EQ(sent.size(), 2);
    // The answer for three images was dropped; the preview is the one of the latest input.
    EXPECT_EQ(sent[1].json.value()["source_ids"], Json::array({ "s-3", "s-2" }));
    EXPECT_EQ(page->state().prepared->id, QStringLiteral("pub-2"));
    EXPECT_EQ(page->state().prepared->imageUrls.size(), 2);
}

TEST(PublishImageQueueTest, TheWatermarkNoticeStatesTheOutcome)
{
    // The flags after the scopes are enabled, then eligible. The first three cases have the
    // watermark on, but the scopes lack the post's own one: personal, creator or community. The
    // fourth is on without eligibility, and the fifth is off.
    const struct {
        const char *location;
        Json policy;
        const char *notice;
    } cases[] = {
        { "/publish", publishPolicyJson("t", Json::array({ "creator" })), "本次不添加水印 · 未包含普通动态" },
        { "/publish?post_type=creator", publishPolicyJson("t", Json::array({ "personal" })), "本次不添加水印 · 未包含创作者动态" },
        { "/publish?community_id=4", publishPolicyJson("t", Json::array({ "creator" })), "本次不添加水印 · 未包含社区帖子" },
        { "/publish", publishPolicyJson("t", Json::array({ "personal" }), true, false), "创作者身份已失效，请关闭水印后重试" },
        { "/publish", publishPolicyJson("t", Json::array({ "personal" }), false), "图片水印：未开启" },
        { "/publish?community_id=4", publishPolicyJson("t", Json::array({ "community" })), "图片水印：已开启 · 右下角昵称" },
    };
    PublishFlowFixture f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        auto page = f.open(QString::fromUtf8(c.location));
        // Opening a page does not fetch the policy, so without images the notice still says that
        // it is being read.
        EXPECT_EQ(page->images().watermarkNotice(), QStringLiteral("正在读取图片水印设置…"));
        // The policy is handed in directly, so the notice follows from it and the route alone,
        // with no server answer involved.
        page->images().applyPolicy(PostWatermarkPolicy::fromJson(c.policy));
        EXPECT_EQ(page->images().watermarkNotice(), QString::fromUtf8(c.notice));
    }
}

TEST(PublishImageQueueTest, AnUnusablePreparationLeavesNoPreview)
{
    // The first case has a prepare answer that would be good for one image, so its failure can
    // come only from the policy's available flag. The last one returns 0 addresses for 1 image.
    const struct {
        const char *name;
        Json policy;
        FakeResponse prepare;
        const char *notice;
    } cases[] = {
        { "service unavailable", publishPolicyJson("t", Json::array({ "personal" }), true, true, false),
            FakeResponse::envelope(publishPreparedJson(QStringLiteral("p"), 1)), "图片水印服务暂不可用，请稍后重试" },
        { "not ready", publishPolicyJson(), FakeResponse::envelope(publishPreparedJson(QStringLiteral("p"), 1, "rendering")),
            "图片处理失败，请重试" },
        { "too few urls", publishPolicyJson(), FakeResponse::envelope(publishPreparedJson(QStringLiteral("p"), 0)),
            "图片处理失败，请重试" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps routes, drafts and recorded requests from carrying
        // over.
        PublishFlowFixture f;
        f.net.server.on(QStringLiteral("GET"), kPublishPolicyPath, FakeResponse::envelope(c.policy));
        f.net.server.on(QStringLiteral("POST"), kPublishPreparePath, c.prepare);
        auto page = f.open();
        f.pick(*page, { publishPickedBytes(QStringLiteral("a.jpg")) });
        // prepareError is part of the condition because the page may also look settled before the
        // preparation has begun.
        runUntil([&] { return publishImagesSettled(*page) && page->state().prepareError.has_value(); });
        EXPECT_FALSE(page->state().prepared);
        EXPECT_EQ(page->images().watermarkNotice(), QString::fromUtf8(c.notice));
        EXPECT_TRUE(page->images().canRetryPreparation());
        EXPECT_TRUE(page->publisher().uploadBlocked());
    }
}

TEST(PublishImageQueueTest, AChangeOfAccountStopsTheUploadsAndStartsNothingMore)
{
    PublishFlowFixture f;
    f.net.server.on(QStringLiteral("POST"), kPublishUploadPath, FakeResponse::never());
    auto page = f.open();
    f.pick(*page,
        { publishPickedBytes(QStringLiteral("1.jpg")), publishPickedBytes(QStringLiteral("2.jpg")),
            publishPickedBytes(QStringLiteral("3.jpg")), publishPickedBytes(QStringLiteral("4.jpg")) });
    runUntil([&] { return f.requestsTo(kPublishUploadPath).size() == 3; });

    // The account changes with three uploads in flight and the fourth image still queued.
    f.signIn(QStringLiteral("2002"));
    ASSERT_TRUE(page->state().sessionChanged);
    // The server never answers these uploads, so the count can reach 0 only because the page gave
    // them up itself.
    runUntil([&] { return page->state().activeUploads == 0; });
    testsupport::runUntilSettled();
    // Three slots are free now, yet the queued fourth image must not be sent under the new
    // account.
    EXPECT_EQ(f.requestsTo(kPublishUploadPath).size(), 3);
    EXPECT_TRUE(f.requestsTo(kPublishPreparePath).isEmpty());
    EXPECT_EQ(page->images().watermarkNotice(), QStringLiteral("账号已切换，请重新进入发布页"));
    EXPECT_TRUE(page->publisher().uploadBlocked());
    EXPECT_FALSE(page->publisher().actionEnabled());
    // Both calls are ignored once the session has changed, so the list keeps its four images.
    page->images().retryUpload(4);
    page->images().deleteImage(4);
    EXPECT_EQ(page->state().images.size(), 4);
}

} // namespace
