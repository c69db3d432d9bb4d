/*
 * Runs the image loader against a local fake server and a temporary cache folder, through a real
 * HTTP client. A load is expected to look on disk first, join a matching transfer that is already
 * running, or else send a request, and to store the bytes only when they decode as a picture. The
 * server's request counts and the cache folder's contents show which of these paths a load took.
 * Later tests cover refused addresses, bundled pictures, cancelling, and destroying the loader in
 * the middle of a transfer.
 */
#include "platform/images/http_image_loader.h"

#include "async/cancelled_error.h"
#include "platform/http/http_client.h"
#include "platform/images/image_disk_cache.h"
#include "utils/client_error.h"

#include "support/png_bytes.h"
#include "support/fake_api_server.h"
#include "support/run_task.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeApiServer;
using testsupport::FakeResponse;

namespace {

// The loader is declared last and so is destroyed first, while the client, the server and the
// folder it works with still exist.
class HttpImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_loader = makeLoader();
    }

    // Each loader made here shares the fixture's folder and client, so a second one behaves like
    // the first after a restart.
    std::unique_ptr<HttpImageLoader> makeLoader(qint64 maxDiskBytes = 10 * 1024 * 1024)
    {
        HttpImageLoaderOptions options;
        options.cacheDirectory = m_dir.path();
        options.maxDiskBytes = maxDiskBytes;
        return std::make_unique<HttpImageLoader>(options, m_client);
    }

    [[nodiscard]] QStringList storedFiles() const
    {
        // Hidden files are listed too, so a temporary file with a leading dot would show up as a
        // leftover.
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir m_dir;
    FakeApiServer m_server;
    std::shared_ptr<HttpClient> m_client = std::make_shared<HttpClient>(HttpClientOptions {});
    std::unique_ptr<HttpImageLoader> m_loader;
};

TEST_F(HttpImageLoaderTest, SecondLoadComesFromTheDiskCacheWithoutAnotherRequest)
{
    m_server.on("GET", "/p/a.png", FakeResponse::raw(200, testsupport::pngBytes({ 800, 400 }, Qt::blue), "image/png"));
    const QString url = m_server.baseUrl() + "/p/a.png?x-oss-process=style/w200";

    const QImage first = testsupport::runTask(m_loader->load(url, QSize(200, 200)), 3s);
    // 800x400 has to shrink by four to fit a width of 200, which gives 200x100.
    EXPECT_EQ(first.size(), QSize(200, 100)) << "decoded inside the bound, aspect kept";
    const QImage again = testsupport::runTask(m_loader->load(url, QSize(200, 200)), 3s);
    EXPECT_EQ(again.size(), QSize(200, 100));
    ASSERT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(m_server.requests().first().rawQuery, "x-oss-process=style/w200");
    // The name comes from the full address, query included, and not from the requested size.
    EXPECT_EQ(storedFiles(), QStringList { ImageDiskCache::keyFor(url) }) << "one file named by the address, no leftovers";

    // A fresh loader over the same directory (a restart) finds the bytes on disk and decodes any size from them.
    const auto restarted = makeLoader();
    const QImage fromDisk = testsupport::runTask(restarted->load(url), 3s);
    // Without a bound the full 800x400 comes back, so the disk holds the original bytes and not
    // the 200x100 picture decoded earlier.
    EXPECT_EQ(fromDisk.size(), QSize(800, 400));
    EXPECT_EQ(m_server.requests().size(), 1);
}

TEST_F(HttpImageLoaderTest, ConcurrentLoadsOfOneAddressAndSizeSendOneRequest)
{
    m_server.on("GET", "/p/slow.png", FakeResponse::raw(200, testsupport::pngBytes({ 40, 20 }, Qt::blue), "image/png").withDelay(50));
    const QString url = m_server.baseUrl() + "/p/slow.png";
    auto a = m_loader->load(url, QSize(20, 20));
    auto b = m_loader->load(url, QSize(20, 20));
    // Checked before either task is run: load() registers its transfer at once, and the second
    // call has joined it.
    EXPECT_EQ(m_loader->inFlightCount(), 1);
    EXPECT_EQ(testsupport::runTask(std::move(a), 3s).size(), QSize(20, 10));
    EXPECT_EQ(testsupport::runTask(std::move(b), 3s).size(), QSize(20, 10));
    EXPECT_EQ(m_server.requestCount("GET", "/p/slow.png"), 1);
    // The entry has to go once the transfer is done, or later loads would join a finished one.
    EXPECT_EQ(m_loader->inFlightCount(), 0);
}

TEST_F(HttpImageLoaderTest, BodiesThatAreNotPicturesFailAndAreNotStored)
{
    const QByteArray png = testsupport::pngBytes({ 64, 64 }, Qt::blue);
    // Each response fails for a different reason: wrong content, too few bytes, no bytes, or a
    // status that rules out a perfectly good picture.
    struct Case {
        const char *name;
        FakeResponse response;
    };
    const QList<Case> cases = {
        { "an error page with status 200", FakeResponse::raw(200, "<html>503</html>", "text/html") },
        { "a cut-off picture", FakeResponse::raw(200, png.left(png.size() / 3), "image/png") },
        { "an empty body", FakeResponse::raw(200, QByteArray(), "image/png") },
        { "a picture with status 404", FakeResponse::raw(404, png, "image/png") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both resets are needed: the old handler must not answer for this case, and the request
        // count has to start again from zero.
        m_server.clearHandlers();
        m_server.clear();
        m_server.on("GET", "/p/bad.png", c.response);
        const QString url = m_server.baseUrl() + "/p/bad.png";
        // The second attempt must reach the server again; a remembered failure would leave the
        // count at 1.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            EXPECT_THROW(testsupport::runTask(m_loader->load(url), 3s), ClientError);
            EXPECT_EQ(m_server.requestCount("GET", "/p/bad.png"), attempt) << "failures are neither stored nor kept";
        }
        EXPECT_TRUE(storedFiles().isEmpty());
        EXPECT_EQ(m_loader->diskCache().totalBytes(), 0);
    }
}

// A 1-bit palette picture (a drawing, a scan) decoded at a fraction of its size keeps its two colours, from the
// network and from the disk cache, where the toolkit's own scaling would turn it into a black-and-white hatch.
TEST_F(HttpImageLoaderTest, AOneBitPalettePictureKeepsItsColoursAtEveryDecodedSize)
{
    const QColor red(200, 40, 40);
    const QColor blue(40, 40, 200);
    m_server.on("GET", "/p/drawing.png",
        FakeResponse::raw(200, testsupport::onePaletteBitPngBytes({ 1000, 700 }, red, blue, 100), "image/png"));
    const QString url = m_server.baseUrl() + "/p/drawing.png";
    // The first size comes from the network and the other three from the disk cache, which the
    // single request counted at the end confirms.
    for (const int side : { 800, 400, 200, 60 }) {
        SCOPED_TRACE(side);
        const QImage image = testsupport::runTask(m_loader->load(url, QSize(side, side)), 3s);
        // The picture is wider than it is tall, so the width fills the bound: a side of 60 gives
        // 60x42.
        ASSERT_EQ(image.width(), side);
        // The centres of the first two squares.
        const int square = side / 10;
        // The squares are 100 pixels wide in the 1000-pixel source, so they scale to a tenth of
        // the side. At 60 each is 6 pixels wide, and the samples fall at x 3 and x 9.
        EXPECT_TRUE(testsupport::showsColour(image.pixel(square / 2, square / 2), red))
            << std::hex << image.pixel(square / 2, square / 2);
        EXPECT_TRUE(testsupport::showsColour(image.pixel(square + square / 2, square / 2), blue))
            << std::hex << image.pixel(square + square / 2, square / 2);
    }
    EXPECT_EQ(m_server.requestCount("GET", "/p/drawing.png"), 1);
}

TEST_F(HttpImageLoaderTest, RefusesEveryAddressThatIsNeitherHttpNorBundled)
{
    for (const QString &address : { QString("file:///etc/passwd"), QString("ftp://127.0.0.1/a.png"), QString("httpfoo"),
             QString("http://"), QString("data:image/png;base64,iVBORw0KGgo="), QString("/tmp/a.png"), QString("a.png"),
             QString() }) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_THROW(testsupport::runTask(m_loader->load(address), 3s), ClientError);
    }
    // Shows that the refusal comes before any transfer, not from one that failed.
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_EQ(m_client->inFlightCount(), 0);
}

TEST_F(HttpImageLoaderTest, BundledPicturesLoadFromTheResources)
{
    // A relative path under assets is accepted, while the bare "a.png" in the test above is
    // refused.
    const QImage logo = testsupport::runTask(m_loader->load("assets/images/brand/marovane_logo.png", QSize(32, 32)), 3s);
    EXPECT_FALSE(logo.isNull());
    // Only the bound is checked, so the logo's own proportions can change without breaking this
    // test.
    EXPECT_LE(logo.width(), 32);
    EXPECT_LE(logo.height(), 32);
    EXPECT_THROW(testsupport::runTask(m_loader->load("assets/images/none.png"), 3s), ClientError);
    EXPECT_TRUE(storedFiles().isEmpty()) << "bundled pictures never go to the disk cache";
}

TEST_F(HttpImageLoaderTest, TheTransferStopsOnlyWhenTheLastWaiterCancels)
{
    m_server.on("GET", "/p/never.png", FakeResponse::never());
    const QString url = m_server.baseUrl() + "/p/never.png";
    const CancelTokenPtr first = CancelToken::create();
    const CancelTokenPtr second = CancelToken::create();
    auto a = m_loader->load(url, {}, first);
    auto b = m_loader->load(url, {}, second);
    // Waits until the shared request has reached the server, so the cancels below hit a running
    // transfer and not one still being prepared.
    testsupport::runUntil([&] { return m_server.requestCount("GET", "/p/never.png") == 1; }, 3s);

    first->cancel();
    EXPECT_THROW(testsupport::runTask(std::move(a), 3s), CancelledError);
    // Lets pending work run first; a transfer stopped by mistake would otherwise still be counted
    // as running.
    testsupport::runUntilIdle();
    EXPECT_EQ(m_client->inFlightCount(), 1) << "the other caller still waits";

    second->cancel();
    EXPECT_THROW(testsupport::runTask(std::move(b), 3s), CancelledError);
    // Stopping may finish only after the waiter has its error, so both counts are waited for
    // instead of being read at once.
    testsupport::runUntil([&] { return m_client->inFlightCount() == 0 && m_loader->inFlightCount() == 0; }, 3s);

    // The next caller starts afresh instead of joining the cancelled transfer.
    m_server.on("GET", "/p/never.png", FakeResponse::raw(200, testsupport::pngBytes({ 8, 8 }, Qt::blue), "image/png"));
    EXPECT_EQ(testsupport::runTask(m_loader->load(url), 3s).size(), QSize(8, 8));
    // One request was cancelled and one is new; a total of 1 would mean the last load had joined
    // the dead transfer.
    EXPECT_EQ(m_server.requestCount("GET", "/p/never.png"), 2);
}

TEST_F(HttpImageLoaderTest, DestroyingTheLoaderFailsItsWaitersWithoutACrash)
{
    m_server.on("GET", "/p/never.png", FakeResponse::never());
    auto loading = m_loader->load(m_server.baseUrl() + "/p/never.png");
    testsupport::runUntil([&] { return m_client->inFlightCount() == 1; }, 3s);
    // The task is still held and unfinished here, so its waiter has to be given an error and must
    // not go on using the destroyed loader.
    m_loader.reset();
    EXPECT_THROW(testsupport::runTask(std::move(loading), 3s), ClientError);
    // The client outlives the loader, so a transfer left behind would still be counted here.
    EXPECT_EQ(m_client->inFlightCount(), 0);
}

} // namespace
