/*
 * Runs the save path for chat attachments and QR images from the source bytes to the chosen file.
 * A fake server supplies the image, and a callback plays the location dialog, recording the
 * suggested name and returning a fixed target or none. The tests keep three outcomes apart: saved,
 * declined by the user or the caller, and failed with an exception. Attachment saves report the
 * first two as true and false, QR saves as enum values.
 */
#include "services/im/chat_attachment_saver.h"
#include "services/im/qr_image_saver.h"

#include "support/fake_api_server.h"
#include "support/run_task.h"
#include "utils/client_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::runTask;

// The PNG signature makes the bytes detectable, and eight filler bytes bring the length to 16,
// twice the limit of 8 that a later test sets.
const QByteArray kSaverPngBytes = QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(8, 'p');

// Hands out scripted answers from the front and says true once they run out, so a script can stop
// at its first false. The coroutine keeps the pointer, not the list, so the list must live until
// the task is done.
QCoro::Task<bool> answerCanWrite(QList<bool> *answers)
{
    co_return answers->isEmpty() ? true : answers->takeFirst();
}

class ChatAttachmentSaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir().mkpath(cacheDir());
        m_server.on(QStringLiteral("GET"), QStringLiteral("/img"),
            FakeResponse::raw(200, kSaverPngBytes, "application/octet-stream"));
    }

    QString cacheDir() const { return m_root.path() + QStringLiteral("/cache"); }

    // The chooser holds its own copy of target because it runs after context() has returned.
    // Passing std::nullopt plays a user who closes the dialog without choosing.
    ChatAttachmentSaveContext context(std::optional<QString> target)
    {
        ChatAttachmentSaveContext result;
        result.cacheDirectory = cacheDir();
        result.imageMaxBytes = 1024;
        result.fileMaxBytes = 1024;
        result.chooseLocation = [this, target](QString suggested) -> QCoro::Task<std::optional<QString>> {
            m_suggested.append(suggested);
            co_return target;
        };
        return result;
    }

    // The name claims JPEG, the served bytes are PNG and the content type is generic, so a .png
    // suggestion can come from nothing but the bytes.
    ChatAttachmentSaveRequest imageRequest()
    {
        ChatAttachmentSaveRequest request;
        request.fileName = QStringLiteral("photo.jpeg");
        request.isImage = true;
        request.url = QUrl(m_server.baseUrl() + QStringLiteral("/img"));
        request.allowLoopbackHttpForTests = true;
        return request;
    }

    QTemporaryDir m_root;
    FakeApiServer m_server;
    QStringList m_suggested;
};

TEST_F(ChatAttachmentSaverTest, SavesTheDownloadUnderTheDetectedNameAndLeavesNoCacheCopy)
{
    const QString target = m_root.path() + QStringLiteral("/out.png");
    EXPECT_TRUE(runTask(saveChatAttachment(imageRequest(), context(target))));
    EXPECT_EQ(m_suggested, QStringList{QStringLiteral("photo.png")});
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kSaverPngBytes);
    EXPECT_TRUE(QDir(cacheDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ChatAttachmentSaverTest, RefusalsAndCancelsAreFalseAndAFailedWriteThrows)
{
    const QString target = m_root.path() + QStringLiteral("/out.png");
    // canWrite answering false before the fetch, after it, and after the choice.
    for (const QList<bool> &script : {QList<bool>{false}, QList<bool>{true, false}, QList<bool>{true, true, false}}) {
        SCOPED_TRACE(script.size());
        // A copy is needed because answerCanWrite() removes what it returns and the script is
        // const. It outlives the save, which runTask() finishes within this iteration.
        QList<bool> answers = script;
        ChatAttachmentSaveRequest request = imageRequest();
        request.canWrite = [&answers] { return answerCanWrite(&answers); };
        EXPECT_FALSE(runTask(saveChatAttachment(request, context(target))));
        EXPECT_FALSE(QFile::exists(target));
    }
    // Three saves make two requests: {true, false} and {true, true, false} each pass the first
    // check and fetch once.
    EXPECT_EQ(m_server.requests().size(), 2); // the first refusal fetched nothing

    EXPECT_FALSE(runTask(saveChatAttachment(imageRequest(), context(std::nullopt))));
    // The write can fail only after a location was chosen. False already means a cancel, so this
    // has to arrive as a Storage error or the user would take the file for deliberately not saved.
    const QString unwritable = m_root.path() + QStringLiteral("/missing/folder/out.png");
    try {
        (void)runTask(saveChatAttachment(imageRequest(), context(unwritable)));
        ADD_FAILURE() << "a failed write must not read as a cancel";
    } catch (const ClientError &error) {
        EXPECT_EQ(error.kind(), ClientError::Kind::Storage);
    }
    EXPECT_FALSE(QFile::exists(unwritable));
}

TEST_F(ChatAttachmentSaverTest, CallerLimitAndUnknownImageBytesFail)
{
    ChatAttachmentSaveRequest small = imageRequest();
    // The caller's 8 bytes undercut the context's image limit of 1024, so the 16-byte body is
    // refused although the context alone would admit it.
    small.maxBytes = 8;
    try {
        (void)runTask(saveChatAttachment(small, context(m_root.path() + QStringLiteral("/a.png"))));
        ADD_FAILURE() << "expected the limit to refuse";
    } catch (const ClientError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("图片超过保存大小限制"));
    }

    const QString local = m_root.path() + QStringLiteral("/local.bin");
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    ChatAttachmentSaveRequest unknown = imageRequest();
    // The request still carries the server URL, so this also shows that a local path takes
    // precedence over it.
    unknown.localPath = local;
    try {
        (void)runTask(saveChatAttachment(unknown, context(m_root.path() + QStringLiteral("/b.png"))));
        ADD_FAILURE() << "expected a format error";
    } catch (const ClientError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("不支持的图片格式"));
    }
    EXPECT_TRUE(QFile::exists(local)); // the message's own copy is never removed
    EXPECT_EQ(m_server.requests().size(), 1); // only the first save fetched; the local copy needs no download
}

TEST_F(ChatAttachmentSaverTest, QrImageSaveOutcomes)
{
    QString suggested;
    // Builds a chooser for a given target. Each one copies its target, but all write to the same
    // suggested string, so the name has to be checked before the next save overwrites it.
    const auto chooser = [&suggested](std::optional<QString> target) {
        return [&suggested, target](QString name) -> QCoro::Task<std::optional<QString>> {
            suggested = name;
            co_return target;
        };
    };
    const QString target = m_root.path() + QStringLiteral("/qr.png");
    EXPECT_EQ(runTask(saveQrImage(kSaverPngBytes, QStringLiteral(" 我的二维码 "), chooser(target))),
        QrImageSaveResult::saved);
    EXPECT_EQ(suggested, QStringLiteral("我的二维码.png"));
    // The name is offered before the user decides, so suggested is updated even though this save
    // ends as cancelled.
    EXPECT_EQ(runTask(saveQrImage(kSaverPngBytes, QStringLiteral("x.PNG"), chooser(std::nullopt))),
        QrImageSaveResult::cancelled);
    EXPECT_EQ(suggested, QStringLiteral("x.PNG"));
    try {
        (void)runTask(saveQrImage(kSaverPngBytes, QStringLiteral("x"), chooser(m_root.path() + "/no/dir/x.png")));
        ADD_FAILURE() << "expected a write failure";
    } catch (const ClientError &error) {
        // The domain marks the error as coming from a QR save, which an attachment save failing on
        // a missing folder is not checked for.
        EXPECT_EQ(error.domain(), ClientError::Domain::QrImage);
        EXPECT_EQ(error.message(), QStringLiteral("无法写入所选位置，请重新选择保存位置或检查文件夹权限后重试"));
    }
}

} // namespace
