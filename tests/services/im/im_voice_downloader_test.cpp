/*
 * These tests run the voice downloader against a local fake server and look at what remains in one
 * user's cache directory. A successful download ends as the base name plus the extension its bytes
 * call for, and a later request for it is answered from disk. Failure, refusal and cancellation
 * must raise the right error and leave no file. The last test covers files that were fetched by
 * other means and are only adopted into the cache.
 */
#include "services/im/im_voice_downloader.h"

#include "async/cancelled_error.h"
#include "models/im/im_voice_exceptions.h"
#include "services/im/chat_attachment_cache.h"
#include "support/fake_api_server.h"
#include "support/run_task.h"
#include "utils/client_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::runTask;

// The length field covers the 8 header bytes too, so a payload of 8 announces 16.
QByteArray voiceMp4Box(const char *type, int payloadBytes)
{
    QByteArray box(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(8 + payloadBytes), box.data());
    return box + QByteArray(type, 4) + QByteArray(payloadBytes, 'v');
}

class ImVoiceDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_directory = ChatAttachmentCache(m_root.path() + QStringLiteral("/cache")).userDirectory(QStringLiteral("u1"));
    }

    // Every request shares the directory and the base name im-voice-abc unless a test changes
    // them. The loopback flag is what lets the plain http address of the fake server through;
    // without it the download is refused, as a test below shows.
    ImVoiceDownload request(const QString &path, qint64 maxBytes = 1024) const
    {
        ImVoiceDownload download;
        download.url = QUrl(m_server.baseUrl() + path);
        download.directory = m_directory;
        download.baseName = QStringLiteral("im-voice-abc");
        download.maxBytes = maxBytes;
        download.allowLoopbackHttpForTests = true;
        return download;
    }

    // Hidden files are listed too, so a temporary file under a dotted name would also count as
    // left behind.
    [[nodiscard]] QStringList filesLeft() const { return QDir(m_directory).entryList(QDir::Files | QDir::Hidden); }

    void serve(const QString &path, const QByteArray &body)
    {
        m_server.on(QStringLiteral("GET"), path, FakeResponse::raw(200, body, "application/octet-stream"));
    }

    QTemporaryDir m_root;
    QString m_directory;
    FakeApiServer m_server;
};

TEST_F(ImVoiceDownloaderTest, DownloadIsNamedByItsContainerAndReusedLater)
{
    serve(QStringLiteral("/ogg"), QByteArray("OggS") + QByteArray(60, 'o'));
    const QString path = runTask(ImVoiceDownloader::download(request(QStringLiteral("/ogg"))));
    EXPECT_EQ(path, QDir(m_directory).filePath(QStringLiteral("im-voice-abc.ogg")));
    EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("im-voice-abc.ogg")});

    // A usable copy is answered without another request.
    const auto requestsBefore = m_server.requests().size();
    EXPECT_EQ(runTask(ImVoiceDownloader::download(request(QStringLiteral("/ogg")))), path);
    EXPECT_EQ(m_server.requests().size(), requestsBefore);

    const QByteArray m4a = voiceMp4Box("ftyp", 8) + voiceMp4Box("moov", 4) + voiceMp4Box("mdat", 8);
    serve(QStringLiteral("/m4a"), m4a);
    ImVoiceDownload other = request(QStringLiteral("/m4a"));
    // The cached copy is looked up by directory and base name, not by address, so this voice needs
    // a name of its own beside im-voice-abc.ogg.
    other.baseName = QStringLiteral("im-voice-def");
    EXPECT_TRUE(runTask(ImVoiceDownloader::download(other)).endsWith(QStringLiteral("im-voice-def.m4a")));
}

TEST_F(ImVoiceDownloaderTest, DamagedOversizedAndPlainHttpVoicesLeaveNothingBehind)
{
    // An MP4 cut off in its last box.
    const QByteArray cut = voiceMp4Box("ftyp", 8) + voiceMp4Box("moov", 4) + voiceMp4Box("mdat", 8).left(10);
    serve(QStringLiteral("/cut"), cut);
    try {
        (void)runTask(ImVoiceDownloader::download(request(QStringLiteral("/cut"))));
        FAIL() << "expected the damaged file's failure";
    } catch (const ClientError &error) {
        EXPECT_TRUE(isImVoiceUnavailable(error));
        EXPECT_EQ(error.message(), QStringLiteral("该语音文件已损坏，请发送方重新录制"));
    }
    EXPECT_TRUE(filesLeft().isEmpty());

    serve(QStringLiteral("/big"), QByteArray(2048, 'x'));
    // The body is one byte over the limit, 2048 against 2047, which is the closest case that must
    // fail.
    EXPECT_THROW((void)runTask(ImVoiceDownloader::download(request(QStringLiteral("/big"), 2047))), ClientError);
    EXPECT_TRUE(filesLeft().isEmpty());

    ImVoiceDownload plain = request(QStringLiteral("/ogg"));
    // With the flag off, the http address itself is refused. The unchanged request count below
    // shows that this happens before anything is sent.
    plain.allowLoopbackHttpForTests = false;
    const auto requestsBefore = m_server.requests().size();
    try {
        (void)runTask(ImVoiceDownloader::download(plain));
        FAIL() << "expected ClientError";
    } catch (const ClientError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("附件地址无效"));
    }
    EXPECT_EQ(m_server.requests().size(), requestsBefore);
}

TEST_F(ImVoiceDownloaderTest, CancellingStopsTheDownloadAndRemovesThePartialFile)
{
    m_server.on(QStringLiteral("GET"), QStringLiteral("/slow"), FakeResponse::never());
    ImVoiceDownload slow = request(QStringLiteral("/slow"));
    slow.cancelToken = CancelToken::create();
    auto task = ImVoiceDownloader::download(slow);
    // Waits until the request has reached the server, so the cancel hits a download under way and
    // not one that has yet to begin. The server leaves it unanswered, so only the token can end
    // it.
    testsupport::runUntil([this] { return !m_server.requests().isEmpty(); });
    slow.cancelToken->cancel(QStringLiteral("screen closed"));
    EXPECT_THROW(runTask(std::move(task)), CancelledError);
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(ImVoiceDownloaderTest, AnUnusableSdkDownloadIsDeletedAndAUsableOneRenamed)
{
    // The neutral suffix .audio stands until the content is known. The first bytes written below,
    // FF F1, mark AAC, so adopting the file renames it to im-voice-abc.aac, and the lookup by base
    // name then finds it there.
    const QString target = QDir(m_directory).filePath(QStringLiteral("im-voice-abc.audio"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\xFF\xF1\x50\x80", 4) + QByteArray(20, 'a'));
    }
    EXPECT_EQ(ImVoiceDownloader::adoptDownloadedVoice(target, m_directory, QStringLiteral("im-voice-abc")),
        QDir(m_directory).filePath(QStringLiteral("im-voice-abc.aac")));
    EXPECT_EQ(ImVoiceDownloader::findCachedVoice(m_directory, QStringLiteral("im-voice-abc")),
        QDir(m_directory).filePath(QStringLiteral("im-voice-abc.aac")));

    {
        QFile file(target);
        // Opening for writing is enough to make an empty file. The .aac copy from above is still
        // in the directory under the same base name, yet the empty file must be reported as
        // unavailable and deleted, not quietly replaced by that copy.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    try {
        (void)ImVoiceDownloader::adoptDownloadedVoice(target, m_directory, QStringLiteral("im-voice-abc"));
        ADD_FAILURE() << "an empty file is adopted";
    } catch (const ClientError &error) {
        EXPECT_TRUE(isImVoiceUnavailable(error));
    }
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
