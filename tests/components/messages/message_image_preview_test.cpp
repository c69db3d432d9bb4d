/*
 * Exercises opening a message image, saving it and decoding a local picture, and reads the results
 * from the widgets, toasts and files left behind. Saving goes through an injected Saver: a lambda
 * with a scripted outcome or, in the last test, the real saveChatAttachment against a loopback
 * server. MessageImagePreview::save turns that outcome into a toast, which previewToastText reads
 * back through NuvoToast::current(). As that toast is shared state, the save tables show a known
 * one before each case, so a save that stays silent can be told from one that reports.
 */
#include "components/common/nuvo_image_preview.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/messages/local_message_image.h"
#include "components/messages/message_image_preview.h"
#include "models/im/im_message.h"
#include "services/im/chat_attachment_errors.h"
#include "services/im/chat_attachment_saver.h"
#include "support/fake_api_server.h"
#include "support/png_bytes.h"
#include "support/run_task.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using testsupport::FakeResponse;

namespace {

ImMessage previewImageMessage()
{
    ImMessage message;
    message.id = QStringLiteral("img-1");
    message.kind = ImMessageKind::Image;
    message.image = ImImageContent { QStringLiteral("https://img.test/full.jpg"), QStringLiteral("https://img.test/small.jpg"), 800, 600 };
    return message;
}

// An empty result means that no toast is up, so a failed expectation prints an empty string
// instead of dereferencing null.
QString previewToastText()
{
    NuvoToastMessage *toast = NuvoToast::current();
    return toast ? toast->message() : QString();
}

} // namespace

TEST(MessageImagePreviewTest, AnImageBeingSentOpensWithoutSaving)
{
    QWidget window;
    window.resize(390, 700);
    window.show();
    bool asked = false;
    const MessageImagePreview::Saver saver = [&asked](ChatAttachmentSaveRequest) -> QCoro::Task<bool> {
        asked = true;
        co_return true;
    };
    // A non-empty local path is what withholds the save button: message and saver are the same in
    // the second open below, and only this argument differs.
    NuvoImagePreview *local = MessageImagePreview::open(&window, previewImageMessage(), QStringLiteral("/tmp/sending.jpg"), saver, nullptr);
    ASSERT_TRUE(local->isOpen());
    EXPECT_EQ(local->overlay()->findChild<QPushButton *>(QStringLiteral("nuvo-image-preview-save")), nullptr);
    local->close();

    NuvoImagePreview *received = MessageImagePreview::open(&window, previewImageMessage(), QString(), saver, nullptr);
    ASSERT_TRUE(received->isOpen());
    auto *save = received->overlay()->findChild<QPushButton *>(QStringLiteral("nuvo-image-preview-save"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text(), MessageImagePreview::kSaveLabel);
    testsupport::runTask(received->save());
    EXPECT_TRUE(asked);
    received->close();
}

TEST(MessageImagePreviewTest, SaveOutcomesBecomeToasts)
{
    QWidget window;
    window.resize(390, 700);
    window.show();
    ChatAttachmentSaveRequest seen;
    struct Case {
        const char *name;
        // Run inside the saver coroutine, so a throw leaves through the awaited task, as it would
        // from a failing real save.
        std::function<bool()> outcome;
        // Empty stands for no new toast: the check then expects the one shown before the save.
        QString toast;
    };
    const std::vector<Case> cases {
        { "written", [] { return true; }, MessageImagePreview::kSavedText },
        { "cancelled", [] { return false; }, QString() },
        { "too large", []() -> bool { throw ChatAttachmentErrors::tooLarge(); }, QStringLiteral("图片超过保存大小限制") },
        { "network", []() -> bool { throw std::runtime_error("offline"); }, MessageImagePreview::kSaveFailedText },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NuvoToast::show(&window, QStringLiteral("之前"));
        // The coroutine reaches seen and c through the closure, not through copies in its own
        // frame, so saver has to live until runTask returns.
        const MessageImagePreview::Saver saver = [&seen, &c](ChatAttachmentSaveRequest request) -> QCoro::Task<bool> {
            seen = request;
            co_return c.outcome();
        };
        testsupport::runTask(MessageImagePreview::save(&window, QStringLiteral("https://img.test/full.jpg"), saver));
        EXPECT_EQ(previewToastText(), c.toast.isEmpty() ? QStringLiteral("之前") : c.toast);
        EXPECT_TRUE(seen.isImage);
        EXPECT_EQ(seen.url, QUrl(QStringLiteral("https://img.test/full.jpg")));
        // The number between prefix and suffix is not controlled here; the exact form is pinned
        // after the loop with a fixed value.
        EXPECT_TRUE(seen.fileName.startsWith(QStringLiteral("image-")) && seen.fileName.endsWith(QStringLiteral(".jpg")));
    }
    EXPECT_EQ(MessageImagePreview::saveFileName(1'700'000'000'123), QStringLiteral("image-1700000000123.jpg"));
}

TEST(MessageImagePreviewTest, LocalImagesDecodeTo640PixelsOrDegradeToIcons)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.png"));
    QImage picture(2000, 1000, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(big));
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();

    const LocalMessageImage shown(big, NuvoBoxFit::Cover);
    // Scaled by 640 / 2000 = 0.32, the height of 1000 becomes 320, which keeps the 2:1 shape.
    EXPECT_EQ(shown.image().size(), QSize(640, 320));
    EXPECT_FALSE(shown.isBroken());
    EXPECT_TRUE(LocalMessageImage(broken, NuvoBoxFit::Contain).isBroken());
    EXPECT_TRUE(LocalMessageImage(dir.filePath(QStringLiteral("missing.png")), NuvoBoxFit::Contain).isBroken());
    // A path of only spaces counts as nothing to show, not as a failure: the image is null but
    // isBroken() stays false, so a null image alone does not mean broken.
    const LocalMessageImage blank(QStringLiteral("  "), NuvoBoxFit::Contain);
    EXPECT_FALSE(blank.isBroken());
    EXPECT_TRUE(blank.image().isNull());

    // A 1-bit palette drawing keeps its two colours at the bubble's size (a third of its own).
    const QColor red(200, 40, 40);
    const QColor blue(40, 40, 200);
    const QString drawing = dir.filePath(QStringLiteral("drawing.png"));
    ASSERT_TRUE(testsupport::onePaletteBitPicture({ 2000, 1000 }, red, blue, 200).save(drawing));
    const QImage bubble = LocalMessageImage::decode(drawing, 640);
    ASSERT_EQ(bubble.size(), QSize(640, 320));
    // At the scale of 0.32, (32, 32) comes from about (100, 100) in the drawing and (96, 32) from
    // about (300, 100): two points 200 source pixels apart that must keep different colours.
    EXPECT_TRUE(testsupport::showsColour(bubble.pixel(32, 32), red)) << std::hex << bubble.pixel(32, 32);
    EXPECT_TRUE(testsupport::showsColour(bubble.pixel(96, 32), blue)) << std::hex << bubble.pixel(96, 32);
}

// The save behind the preview's action, against a real loopback server: http and https only, bounded by the
// image limit, and "已保存" only once the file was written.
TEST(MessageImagePreviewTest, SavingAnImageFollowsTheSaveRules)
{
    QWidget window;
    window.resize(390, 700);
    window.show();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir().mkpath(root.filePath(QStringLiteral("cache")));
    testsupport::FakeApiServer server;
    // Eight bytes from the hex and eight of 'p' make 16, well within the 1024 allowed for images.
    // The big body is 16 + 2048 = 2064 bytes, over the image limit but under the file limit of
    // 4096, so its refusal shows which of the two limits is applied.
    const QByteArray png = QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(8, 'p');
    server.on(QStringLiteral("GET"), QStringLiteral("/small.png"), FakeResponse::raw(200, png, "image/png"));
    server.on(QStringLiteral("GET"), QStringLiteral("/big.png"),
        FakeResponse::raw(200, png + QByteArray(2048, 'x'), "image/png"));

    // Read by chooseLocation through a reference at the moment it is asked, so the loop has to set
    // it before each save. No value plays the cancelled dialog.
    std::optional<QString> target;
    ChatAttachmentSaveContext context;
    context.cacheDirectory = root.filePath(QStringLiteral("cache"));
    context.imageMaxBytes = 1024;
    context.fileMaxBytes = 4096;
    context.chooseLocation = [&target](QString) -> QCoro::Task<std::optional<QString>> { co_return target; };
    const MessageImagePreview::Saver saver = [&context](ChatAttachmentSaveRequest request) {
        return saveChatAttachment(std::move(request), context);
    };

    const QString saved = root.filePath(QStringLiteral("saved.png"));
    const struct {
        const char *name;
        QString url;
        std::optional<QString> target;
        QString toast;
    } cases[] = {
        { "plain http", server.baseUrl() + QStringLiteral("/small.png"), saved, MessageImagePreview::kSavedText },
        { "dialog cancelled", server.baseUrl() + QStringLiteral("/small.png"), std::nullopt, QStringLiteral("之前") },
        { "ftp", QStringLiteral("ftp://127.0.0.1/small.png"), saved, QStringLiteral("附件地址无效") },
        { "local file", QStringLiteral("file:///etc/hosts"), saved, QStringLiteral("附件地址无效") },
        { "over the image limit", server.baseUrl() + QStringLiteral("/big.png"), saved,
            QStringLiteral("图片超过保存大小限制") },
        { "unwritable place", server.baseUrl() + QStringLiteral("/small.png"),
            root.filePath(QStringLiteral("missing/folder/x.png")), QStringLiteral("附件保存失败，请稍后重试") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A file left by an earlier case would make the existence check below speak for the wrong
        // save.
        QFile::remove(saved);
        target = c.target;
        NuvoToast::show(&window, QStringLiteral("之前"));
        testsupport::runTask(MessageImagePreview::save(&window, c.url, saver));
        EXPECT_EQ(previewToastText(), c.toast);
        // Checked in both directions: a success toast needs the file, and any other toast needs it
        // absent. The unwritable case aims at another path, whose folders do not exist, so saved
        // must be missing there too.
        EXPECT_EQ(QFile::exists(saved), c.toast == MessageImagePreview::kSavedText);
    }
    for (const testsupport::RecordedRequest &request : server.requests())
        EXPECT_NE(request.path, QStringLiteral("/etc/hosts"));
    // Successful, refused and failed saves alike must leave nothing in the cache; Hidden also
    // counts dot files, which a plain listing would leave out.
    EXPECT_TRUE(QDir(context.cacheDirectory).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
