#include "components/common/nuvo_image_loader.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_retry_tile.h"
#include "components/common/nuvo_thumbnail_image.h"

#include "support/fake_api_server.h"
#include "support/run_task.h"

#include <QBuffer>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeApiServer;
using testsupport::FakeResponse;

namespace {

QByteArray pngBytes(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

FakeResponse png(QSize size = { 40, 20 })
{
    return FakeResponse::raw(200, pngBytes(size), "image/png").withHeader("Cache-Control", "max-age=3600");
}

class NuvoNetworkImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_loader = std::make_unique<NuvoImageLoader>(m_dir.path());
    }

    std::unique_ptr<NuvoNetworkImage> image(NuvoNetworkImageOptions options = {})
    {
        auto view = std::make_unique<NuvoNetworkImage>(std::move(options));
        view->setLoader(m_loader.get());
        view->resize(100, 100);
        return view;
    }

    static void waitSettled(const NuvoNetworkImage &view)
    {
        testsupport::runUntil([&] { return view.state() != NuvoNetworkImage::State::Loading; }, 3s);
    }

    QTemporaryDir m_dir;
    FakeApiServer m_server;
    std::unique_ptr<NuvoImageLoader> m_loader;
};

TEST_F(NuvoNetworkImageTest, SecondLoadIsServedFromCacheWithoutAnotherRequest)
{
    m_server.on("GET", "/p/a.png", png({ 800, 400 }));
    const QString url = m_server.baseUrl() + "/p/a.png";

    const QImage first = testsupport::runTask(m_loader->load(url, QSize(200, 200)), 3s);
    EXPECT_EQ(first.size(), QSize(200, 100)) << "decoded inside the bound, aspect kept";
    const QImage again = testsupport::runTask(m_loader->load(url, QSize(200, 200)), 3s);
    EXPECT_EQ(again.size(), QSize(200, 100));
    EXPECT_EQ(m_server.requestCount("GET", "/p/a.png"), 1);

    // A fresh loader over the same directory finds the picture on disk.
    NuvoImageLoader second(m_dir.path());
    const QImage fromDisk = testsupport::runTask(second.load(url), 3s);
    EXPECT_EQ(fromDisk.size(), QSize(800, 400));
    EXPECT_EQ(m_server.requestCount("GET", "/p/a.png"), 1);
}

TEST_F(NuvoNetworkImageTest, ConcurrentLoadsShareOneRequest)
{
    m_server.on("GET", "/p/slow.png", png().withDelay(30));
    const QString url = m_server.baseUrl() + "/p/slow.png";
    auto a = m_loader->load(url);
    auto b = m_loader->load(url);
    EXPECT_FALSE(testsupport::runTask(std::move(a), 3s).isNull());
    EXPECT_FALSE(testsupport::runTask(std::move(b), 3s).isNull());
    EXPECT_EQ(m_server.requestCount("GET", "/p/slow.png"), 1);
}

TEST_F(NuvoNetworkImageTest, FailureShowsErrorWidgetThenPlaceholderThenFallback)
{
    m_server.on("GET", "/p/missing.png", FakeResponse::raw(404, "no"));
    const QString url = "  " + m_server.baseUrl() + "/p/missing.png \n";
    struct Case {
        const char *name;
        bool placeholder;
        bool errorWidget;
        const char *shown;
    };
    for (const Case &c : { Case { "error widget", true, true, "error" }, Case { "placeholder", true, false, "placeholder" },
             Case { "fallback", false, false, "nuvo-image-fallback" } }) {
        SCOPED_TRACE(c.name);
        auto view = image();
        if (c.placeholder) {
            auto *p = new QLabel;
            p->setObjectName("placeholder");
            view->setPlaceholder(p);
        }
        if (c.errorWidget) {
            auto *e = new QLabel;
            e->setObjectName("error");
            view->setErrorWidget(e);
        }
        view->show();
        view->setUrl(url);
        waitSettled(*view);
        EXPECT_EQ(view->state(), NuvoNetworkImage::State::Failed);
        QWidget *shown = view->findChild<QWidget *>(QString::fromLatin1(c.shown));
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isVisible());
    }
    EXPECT_EQ(m_server.requestCount("GET", "/p/missing.png"), 3) << "the trimmed address, once per view: failures are not cached";
}

TEST_F(NuvoNetworkImageTest, UnusableAddressFailsAtOnceWithoutNetwork)
{
    for (const QString &address : { QString(), QStringLiteral("avatar.png"), QStringLiteral("  ") }) {
        SCOPED_TRACE(address.toStdString());
        auto view = image();
        view->show();
        view->setUrl(address);
        EXPECT_EQ(view->state(), NuvoNetworkImage::State::Unusable);
        auto *fallback = view->findChild<QWidget *>("nuvo-image-fallback");
        ASSERT_TRUE(fallback);
        EXPECT_TRUE(fallback->isVisible());
    }
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(NuvoNetworkImageTest, LoadingShowsSpinnerUnlessDegradedOffline)
{
    m_server.on("GET", "/p/never.png", FakeResponse::never());
    for (const bool degraded : { false, true }) {
        SCOPED_TRACE(degraded);
        QWidget scope;
        scope.setProperty(NuvoNetworkImage::kOfflineDegradedProperty, degraded);
        auto *view = new NuvoNetworkImage({}, &scope);
        view->setLoader(m_loader.get());
        view->setUrl(m_server.baseUrl() + "/p/never.png");
        EXPECT_EQ(bool(view->findChild<QWidget *>("nuvo-image-loading")), !degraded);
        EXPECT_EQ(bool(view->findChild<QWidget *>("nuvo-image-fallback")), degraded);
    }
}

TEST_F(NuvoNetworkImageTest, DirectDecodeReportsTheDecodedSize)
{
    m_server.on("GET", "/p/big.png", png({ 1000, 500 }));
    std::optional<QSize> reported;
    NuvoNetworkImageOptions options;
    options.directDecode = true;
    options.cacheWidth = options.cacheHeight = 480;
    options.onImageSize = [&](QSize size) { reported = size; };
    auto view = image(options);
    view->setUrl(m_server.baseUrl() + "/p/big.png");
    testsupport::runUntil([&] { return reported.has_value(); }, 3s);
    EXPECT_EQ(*reported, QSize(480, 240));
}

TEST_F(NuvoNetworkImageTest, ThumbnailFallsBackOnceToTheFullImage)
{
    m_server.on("GET", "/p/thumb.png", FakeResponse::raw(404, "no"));
    m_server.on("GET", "/p/full.png", png());
    NuvoThumbnailImage thumb;
    thumb.setLoader(m_loader.get());
    thumb.resize(80, 80);
    thumb.show();
    thumb.setUrls(" " + m_server.baseUrl() + "/p/full.png", m_server.baseUrl() + "/p/thumb.png");
    EXPECT_FALSE(thumb.usesFullImage());
    testsupport::runUntil([&] { return thumb.image() && thumb.image()->state() == NuvoNetworkImage::State::Loaded; }, 3s);
    EXPECT_TRUE(thumb.usesFullImage());
    EXPECT_EQ(thumb.shownUrl(), m_server.baseUrl() + "/p/full.png");

    // New addresses go back to the thumbnail.
    thumb.setUrls(m_server.baseUrl() + "/p/full.png", m_server.baseUrl() + "/p/thumb2.png");
    EXPECT_FALSE(thumb.usesFullImage());
    EXPECT_EQ(thumb.retryCount(), 0);
}

TEST_F(NuvoNetworkImageTest, ThumbnailWithOneAddressKeepsTheRetryTileAndReloadsOnClick)
{
    m_server.on("GET", "/p/same.png", FakeResponse::raw(404, "no"));
    const QString url = m_server.baseUrl() + "/p/same.png";
    NuvoThumbnailImage thumb;
    thumb.setLoader(m_loader.get());
    thumb.resize(80, 80);
    thumb.show();
    thumb.setUrls(url, url);
    testsupport::runUntil([&] { return thumb.findChild<NuvoRetryTile *>() != nullptr; }, 3s);
    testsupport::drainEvents(20ms);
    EXPECT_FALSE(thumb.usesFullImage());
    NuvoRetryTile *tile = thumb.findChild<NuvoRetryTile *>();
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->accessibleName(), NuvoRetryTile::kAccessibleLabel);
    tile->click();
    testsupport::runUntil([&] { return m_server.requestCount("GET", "/p/same.png") == 2; }, 3s);
    EXPECT_EQ(thumb.retryCount(), 1);
}

} // namespace
