/*
 * Follows a chat attachment from its URL to a file on disk: the address check, the private folder
 * for each user, the size-capped download, and the plain write and copy helpers. The fixture
 * builds requests aimed at a local fake server, and the download tests then list the user's
 * folder, because a refused, failed or cancelled transfer must leave no partial file there. The
 * downloader reports failure by throwing, whereas the writer returns false.
 */
#include "services/im/chat_attachment_cache.h"
#include "services/im/chat_attachment_downloader.h"
#include "services/im/chat_attachment_writer.h"

#include "async/cancelled_error.h"
#include "platform/http/http_error.h"
#include "support/failure_of.h"
#include "support/fake_api_server.h"
#include "support/run_task.h"
#include "utils/client_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::failureOf;
using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::runTask;

class ChatAttachmentFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // Asking for the user's folder also creates it, so later tests can download straight into
        // this path. The cache object is a temporary; just the path is kept.
        m_directory = ChatAttachmentCache(m_root.path() + QStringLiteral("/cache")).userDirectory(QStringLiteral("u1"));
    }

    // The default cap of 16 bytes fits the 16-byte body served below and is one short for the
    // 17-byte one. The loopback flag is set because the fake server speaks plain http, which is
    // refused without it.
    ChatAttachmentDownload download(const QString &path, qint64 maxBytes = 16) const
    {
        ChatAttachmentDownload request;
        request.url = QUrl(m_server.baseUrl() + path);
        request.directory = m_directory;
        request.fileName = QStringLiteral("报告.pdf");
        request.maxBytes = maxBytes;
        request.allowLoopbackHttpForTests = true;
        return request;
    }

    // Hidden entries are listed too, so a leftover whose name starts with a dot would also be
    // seen.
    [[nodiscard]] QStringList filesLeft() const
    {
        return QDir(m_directory).entryList(QDir::Files | QDir::Hidden);
    }

    // Removes itself with everything below it when the fixture is destroyed, so the tests need no
    // cleanup of their own.
    QTemporaryDir m_root;
    QString m_directory;
    FakeApiServer m_server;
};

TEST(ChatAttachmentUrlTest, OnlyHttpsWithAHostUnlessTheTestFlagAdmitsLoopback)
{
    const std::tuple<const char *, bool, bool> cases[] = {
        {"https://cdn.example.com/a.png", false, true},
        {"HTTPS://cdn.example.com/a.png", false, true},
        {"http://cdn.example.com/a.png", false, false},
        {"http://127.0.0.1:8080/a", false, false},
        {"http://127.0.0.1:8080/a", true, true},
        {"http://cdn.example.com/a", true, false},
        {"https:///nohost", false, false},
        {"file:///etc/passwd", true, false},
        {"ftp://cdn.example.com/a", false, false},
        {"", false, false},
    };
    for (const auto &[url, loopback, expected] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(isAllowedAttachmentUrl(QUrl(QString::fromLatin1(url)), loopback), expected);
    }
}

TEST_F(ChatAttachmentFilesTest, UserFoldersArePrivateAndSeparate)
{
    const ChatAttachmentCache cache(m_root.path() + QStringLiteral("/cache"));
    // Joined to the root unchanged, this id would climb out of it. The result has to keep the root
    // as its prefix and contain no ".." at all.
    const QString other = cache.userDirectory(QStringLiteral("../u2"));
    EXPECT_NE(other, m_directory);
    EXPECT_TRUE(other.startsWith(cache.root() + QLatin1Char('/')));
    EXPECT_FALSE(other.contains(QStringLiteral("..")));
    const auto expected = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString &path : {cache.root(), m_directory, other}) {
        // Qt reports the current user's rights beside the owner's, so the User bits are masked out
        // before comparing. What remains must be exactly the owner's three rights, with nothing
        // for the group or others.
        const auto permissions = QFile::permissions(path)
            & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        EXPECT_EQ(permissions, expected) << path.toStdString();
    }
    // A blank id identifies nobody, so it is an error rather than a folder that several callers
    // might share.
    EXPECT_THROW((void)cache.userDirectory(QStringLiteral("  ")), ClientError);
}

TEST_F(ChatAttachmentFilesTest, PlainHttpIsRefusedBeforeAnyConnection)
{
    // This is the usual request with just the flag withdrawn, which pins the refusal on the
    // address rule. The empty request list then shows that the server was never contacted.
    ChatAttachmentDownload request = download(QStringLiteral("/f"));
    request.allowLoopbackHttpForTests = false;
    EXPECT_EQ(failureOf<ClientError>(downloadChatAttachmentFile(request)).message(), QStringLiteral("附件地址无效"));
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(ChatAttachmentFilesTest, BodyOfExactlyTheLimitIsKeptAndOneMoreByteIsRefused)
{
    m_server.on(QStringLiteral("GET"), QStringLiteral("/exact"),
        FakeResponse::raw(200, QByteArray(16, 'a'), "application/octet-stream"));
    m_server.on(QStringLiteral("GET"), QStringLiteral("/over"),
        FakeResponse::raw(200, QByteArray(17, 'b'), "application/octet-stream"));

    const QString path = runTask(downloadChatAttachmentFile(download(QStringLiteral("/exact"))));
    EXPECT_EQ(path, m_directory + QStringLiteral("/报告.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(16, 'a'));
    file.close();

    // Both downloads use the same file name, so this one fails while a finished file already sits
    // at its destination.
    EXPECT_EQ(failureOf<ClientError>(downloadChatAttachmentFile(download(QStringLiteral("/over")))).message(),
        QStringLiteral("图片超过保存大小限制"));
    // The earlier copy stays; no partial file is left beside it.
    EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("报告.pdf")});

    // A body arriving in many chunks is counted across all of them.
    const QByteArray big(3 * 1024 * 1024, 'c');
    m_server.on(QStringLiteral("GET"), QStringLiteral("/big"), FakeResponse::raw(200, big, "application/octet-stream"));
    // The cap here is 3145727, one below the body's 3145728 bytes. The next call raises it by that
    // one byte and succeeds, replacing the earlier file of the same name.
    EXPECT_EQ(
        failureOf<ClientError>(downloadChatAttachmentFile(download(QStringLiteral("/big"), big.size() - 1))).message(),
        QStringLiteral("图片超过保存大小限制"));
    EXPECT_EQ(QFileInfo(runTask(downloadChatAttachmentFile(download(QStringLiteral("/big"), big.size())))).size(),
        big.size());
    EXPECT_EQ(filesLeft(), QStringList{QStringLiteral("报告.pdf")});
}

TEST_F(ChatAttachmentFilesTest, EmptyAndErrorAnswersLeaveNothing)
{
    m_server.on(QStringLiteral("GET"), QStringLiteral("/empty"), FakeResponse::raw(200, QByteArray()));
    // The 404 carries a body on purpose: its four bytes are within the limit and not empty, so the
    // status is what must keep them from being saved.
    m_server.on(QStringLiteral("GET"), QStringLiteral("/missing"), FakeResponse::raw(404, QByteArray("gone")));
    EXPECT_EQ(failureOf<ClientError>(downloadChatAttachmentFile(download(QStringLiteral("/empty")))).message(),
        QStringLiteral("附件为空"));
    try {
        (void)runTask(downloadChatAttachmentFile(download(QStringLiteral("/missing"))));
        ADD_FAILURE() << "expected an HTTP error";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind(), HttpErrorKind::badResponse);
    }
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(ChatAttachmentFilesTest, InactiveScreenOrCancelTokenStopsAHangingDownload)
{
    // What happens once a download has reached the server, which never answers it.
    std::function<void()> onHang;
    // The handler looks at onHang when a request arrives, so each case below can install its own
    // action without registering the route again.
    m_server.on(QStringLiteral("GET"), QStringLiteral("/hang"), [&onHang](const testsupport::RecordedRequest &) {
        if (onHang)
            onHang();
        return FakeResponse::never();
    });

    ChatAttachmentDownload inactive = download(QStringLiteral("/hang"));
    // Inactive from the outset, so the download stops before connecting. This case has to run
    // first, since the later ones do reach the server and would fill the request list.
    inactive.isActive = [] { return false; };
    EXPECT_EQ(failureOf<ClientError>(downloadChatAttachmentFile(inactive)).message(), QStringLiteral("保存已取消"));
    EXPECT_TRUE(m_server.requests().isEmpty());

    bool active = true;
    ChatAttachmentDownload closing = download(QStringLiteral("/hang"));
    closing.isActive = [&active] { return active; };
    // The flag flips once the server already has the request. The downloader must therefore keep
    // asking isActive while it waits; a single check at the start would miss the change.
    onHang = [&active] { active = false; };
    EXPECT_EQ(failureOf<ClientError>(downloadChatAttachmentFile(closing)).message(), QStringLiteral("保存已取消"));

    ChatAttachmentDownload cancelled = download(QStringLiteral("/hang"));
    cancelled.cancelToken = CancelToken::create();
    // Cancelling through the token surfaces as CancelledError, unlike a closed screen, which gives
    // a ClientError with a message. Callers can tell the two apart by type.
    onHang = [token = cancelled.cancelToken] { token->cancel(QStringLiteral("page closed")); };
    EXPECT_THROW((void)runTask(downloadChatAttachmentFile(cancelled)), CancelledError);

    ChatAttachmentDownload slow = download(QStringLiteral("/hang"));
    // With onHang cleared below, the 100 ms total limit is what ends the wait. Either of two
    // time-out kinds is accepted.
    slow.totalTimeout = std::chrono::milliseconds(100);
    onHang = {};
    try {
        (void)runTask(downloadChatAttachmentFile(slow));
        ADD_FAILURE() << "expected a time-out";
    } catch (const HttpError &error) {
        EXPECT_TRUE(error.kind() == HttpErrorKind::receiveTimeout || error.kind() == HttpErrorKind::connectionTimeout);
    }
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(ChatAttachmentFilesTest, WritesReportFailureInsteadOfSuccess)
{
    const QString target = m_root.path() + QStringLiteral("/saved.bin");
    EXPECT_TRUE(ChatAttachmentWriter::writeBytes(target, QByteArrayLiteral("abc")));
    // The parent folders do not exist and the writer does not create them, so both writing and
    // copying to this path must return false.
    const QString unwritable = m_root.path() + QStringLiteral("/no/such/folder/x.bin");
    EXPECT_FALSE(ChatAttachmentWriter::writeBytes(unwritable, QByteArrayLiteral("abc")));
    EXPECT_FALSE(ChatAttachmentWriter::writeBytes(QString(), QByteArrayLiteral("abc")));

    const QString copy = m_root.path() + QStringLiteral("/copy.bin");
    EXPECT_TRUE(ChatAttachmentWriter::copyFile(target, copy));
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArrayLiteral("abc"));
    EXPECT_FALSE(ChatAttachmentWriter::copyFile(target, unwritable));
    // The destination was written successfully above, so this failure comes from the missing
    // source.
    EXPECT_FALSE(ChatAttachmentWriter::copyFile(m_root.path() + QStringLiteral("/missing"), copy));
}

} // namespace
