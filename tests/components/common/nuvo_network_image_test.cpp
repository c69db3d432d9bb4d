/*
 * Points image views at a fake HTTP server and checks which widget they show, the state they end
 * in and how many requests the server sees. The fixture builds one loader on a fresh cache
 * directory and lends it to views by raw pointer, so views must go before the fixture does. A
 * typical test sets an address, runs the event loop until the view leaves Loading, then reads
 * state, child widgets and request counts. One test swaps in scripted loaders to follow the lookup
 * through parents, and the last two cover the thumbnail, which adds a second address and a retry
 * tile.
 */
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_retry_tile.h"
#include "components/common/nuvo_thumbnail_image.h"
#include "platform/http/http_client.h"
#include "platform/images/http_image_loader.h"
#include "platform/images/image_disk_cache.h"
#include "platform/images/scripted_image_loader.h"

#include "support/png_bytes.h"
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

FakeResponse png(QSize size = { 40, 20 })
{
    return FakeResponse::raw(200, testsupport::pngBytes(size), "image/png").withHeader("Cache-Control", "max-age=3600");
}

class NuvoNetworkImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no loader is built on a
        // directory that could not be created.
        ASSERT_TRUE(m_dir.isValid());
        HttpImageLoaderOptions options;
        options.cacheDirectory = m_dir.path();
        m_loader = std::make_unique<HttpImageLoader>(options, m_client);
    }

    // Leaves the view hidden. A test that checks isVisible on a child has to call show() first,
    // because Qt reports a child visible only once its ancestors are shown.
    std::unique_ptr<NuvoNetworkImage> image(NuvoNetworkImageOptions options = {})
    {
        auto view = std::make_unique<NuvoNetworkImage>(std::move(options));
        view->setLoader(m_loader.get());
        view->resize(100, 100);
        return view;
    }

    // Counts any state but Loading as settled, so Failed ends the wait just as Loaded does and the
    // caller has to check which one it got.
    static void waitSettled(const NuvoNetworkImage &view)
    {
        testsupport::runUntil([&] { return view.state() != NuvoNetworkImage::State::Loading; }, 3s);
    }

    // Members are destroyed in reverse order: the loader first, then the client, the server and
    // the cache directory.
    QTemporaryDir m_dir;
    FakeApiServer m_server;
    std::shared_ptr<HttpClient> m_client = std::make_shared<HttpClient>(HttpClientOptions {});
    std::unique_ptr<HttpImageLoader> m_loader;
};

TEST_F(NuvoNetworkImageTest, FailureShowsErrorWidgetThenPlaceholderThenFallback)
{
    m_server.on("GET", "/p/missing.png", FakeResponse::raw(404, "no"));
    const QString url = "  " + m_server.baseUrl() + "/p/missing.png \n";
    // The cases take away one widget at a time, which shows the order of preference: the error
    // widget wins over the placeholder, and the built-in fallback appears when neither is set.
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
    // A null address, a relative one without a scheme, and one that is blank once trimmed. The
    // state is read straight after setUrl with no event loop in between, so the refusal has to
    // happen inside the call.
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
    // A reply that never comes holds the view in Loading, so its widgets can be checked without a
    // race.
    m_server.on("GET", "/p/never.png", FakeResponse::never());
    for (const bool degraded : { false, true }) {
        SCOPED_TRACE(degraded);
        QWidget scope;
        // Set on the parent before the view exists, so the view has to find it on an ancestor and
        // not on itself.
        scope.setProperty(NuvoNetworkImage::kOfflineDegradedProperty, degraded);
        auto *view = new NuvoNetworkImage({}, &scope);
        view->setLoader(m_loader.get());
        view->setUrl(m_server.baseUrl() + "/p/never.png");
        EXPECT_EQ(bool(view->findChild<QWidget *>("nuvo-image-loading")), !degraded);
        EXPECT_EQ(bool(view->findChild<QWidget *>("nuvo-image-fallback")), degraded);
    }
}

TEST_F(NuvoNetworkImageTest, ABodyThatIsNotAPictureShowsTheFallbackAndIsNotCached)
{
    m_server.on("GET", "/p/page.png", FakeResponse::raw(200, "<html>maintenance</html>", "text/html"));
    const QString url = m_server.baseUrl() + "/p/page.png";
    // Each attempt uses a new view on the same loader. The request count must equal the attempt, 1
    // and then 2; a remembered body or failure would leave it at 1.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        auto view = image();
        view->show();
        view->setUrl(url);
        waitSettled(*view);
        EXPECT_EQ(view->state(), NuvoNetworkImage::State::Failed);
        QWidget *fallback = view->findChild<QWidget *>("nuvo-image-fallback");
        ASSERT_TRUE(fallback);
        EXPECT_TRUE(fallback->isVisible());
        EXPECT_EQ(m_server.requestCount("GET", "/p/page.png"), attempt);
    }
    EXPECT_EQ(m_loader->diskCache().totalBytes(), 0);
}

TEST_F(NuvoNetworkImageTest, ADestroyedViewCancelsItsLoadUnlessAnotherViewWaitsForIt)
{
    m_server.on("GET", "/p/never.png", FakeResponse::never());
    {
        auto view = image();
        view->setUrl(m_server.baseUrl() + "/p/never.png");
        // Waits until the request is really under way. Otherwise the view could go before anything
        // was sent, and the zero counts below would prove nothing.
        testsupport::runUntil([&] { return m_client->inFlightCount() == 1; }, 3s);
    }
    testsupport::runUntil([&] { return m_client->inFlightCount() == 0 && m_loader->inFlightCount() == 0; }, 3s);

    // The 150 ms delay keeps the reply open while both views join the load and one of them goes.
    m_server.on("GET", "/p/slow.png", png().withDelay(150));
    const QString slow = m_server.baseUrl() + "/p/slow.png";
    auto kept = image();
    auto dropped = image();
    kept->setUrl(slow);
    dropped->setUrl(slow);
    testsupport::runUntil([&] { return m_client->inFlightCount() == 1; }, 3s);
    // Both views share one request, so dropping one must leave it running for the other: the kept
    // view still loads and the server sees a single GET.
    dropped.reset();
    waitSettled(*kept);
    EXPECT_EQ(kept->state(), NuvoNetworkImage::State::Loaded);
    EXPECT_EQ(m_server.requestCount("GET", "/p/slow.png"), 1);

    // A new address cancels the old load of the same view.
    kept->setUrl(m_server.baseUrl() + "/p/never.png");
    testsupport::runUntil([&] { return m_client->inFlightCount() == 1; }, 3s);
    kept->setUrl(QString());
    testsupport::runUntil([&] { return m_client->inFlightCount() == 0; }, 3s);
    EXPECT_EQ(kept->state(), NuvoNetworkImage::State::Unusable);
}

TEST_F(NuvoNetworkImageTest, AViewWithoutALoaderDrawsFromItsScope)
{
    ScriptedImageLoader windowLoader;
    ScriptedImageLoader appLoader;
    const QString url = QStringLiteral("https://img.example.com/a.png");
    QImage picture(30, 10, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    windowLoader.images.insert(url, picture);
    // The loaders serve the same address at different sizes, so the size of the drawn image tells
    // which one answered.
    appLoader.images.insert(url, picture.scaled(60, 20));
    struct Case {
        const char *name;
        ImageLoader *onAncestor;
        ImageLoader *onApplication;
        NuvoNetworkImage::State state;
        QSize size;
    };
    const QList<Case> cases = {
        { "the nearest ancestor's", &windowLoader, &appLoader, NuvoNetworkImage::State::Loaded, { 30, 10 } },
        { "the application's", nullptr, &appLoader, NuvoNetworkImage::State::Loaded, { 60, 20 } },
        { "none: the failure view", nullptr, nullptr, NuvoNetworkImage::State::Failed, { 0, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        QWidget middle(&window);
        // The view hangs under middle, which has no loader, so the search has to climb past it.
        // Attaching null leaves a place without a loader, and for the third case it also clears
        // what the second put on the application.
        ImageLoaderScope::attach(&window, c.onAncestor);
        ImageLoaderScope::attach(QCoreApplication::instance(), c.onApplication);
        auto *view = new NuvoNetworkImage({}, &middle);
        view->setUrl(url);
        waitSettled(*view);
        EXPECT_EQ(view->state(), c.state);
        EXPECT_EQ(view->image().size(), c.size);
    }
    // The application object outlives this test while appLoader is a local, so no attachment may
    // be left behind.
    ImageLoaderScope::attach(QCoreApplication::instance(), nullptr);

    // A loader that goes away is no longer found.
    auto gone = std::make_unique<ScriptedImageLoader>();
    QWidget window;
    ImageLoaderScope::attach(&window, gone.get());
    EXPECT_EQ(ImageLoaderScope::loaderFor(&window), gone.get());
    // Nothing is detached here, so the scope has to notice the loader's destruction by itself.
    gone.reset();
    EXPECT_EQ(ImageLoaderScope::loaderFor(&window), nullptr);
}

TEST_F(NuvoNetworkImageTest, DirectDecodeReportsTheDecodedSize)
{
    m_server.on("GET", "/p/big.png", png({ 1000, 500 }));
    std::optional<QSize> reported;
    NuvoNetworkImageOptions options;
    options.directDecode = true;
    // The picture is fitted into this 480 by 480 box with its ratio kept: 1000 by 500 shrinks by
    // 0.48 to 480 by 240, and the callback must report that size rather than the source's.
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
    // The full address comes first, the thumbnail second. The thumbnail's 404 moves the widget on
    // to the full image, and the leading blank is gone from shownUrl.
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
    // With both addresses the same there is no other picture to fall back to, so the failure ends
    // in a retry tile and usesFullImage stays false.
    thumb.setUrls(url, url);
    testsupport::runUntil([&] { return thumb.findChild<NuvoRetryTile *>() != nullptr; }, 3s);
    testsupport::runUntilSettled();
    EXPECT_FALSE(thumb.usesFullImage());
    // Looked up again after settling, because the tile seen while waiting may have been replaced
    // since.
    NuvoRetryTile *tile = thumb.findChild<NuvoRetryTile *>();
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->accessibleName(), NuvoRetryTile::kAccessibleLabel);
    tile->click();
    testsupport::runUntil([&] { return m_server.requestCount("GET", "/p/same.png") == 2; }, 3s);
    EXPECT_EQ(thumb.retryCount(), 1);
}

} // namespace
