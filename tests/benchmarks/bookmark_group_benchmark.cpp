// Scrolls the bookmark group "全部收藏" through 5,000 bookmarks with their full tiles (title, author and time, the
// image block of one to four pictures): the pages (50 each) come from a loopback server in the process as the
// list asks for them near its end, pictures included, then the whole list is scrolled from top to bottom, half a
// viewport a step, painting every step. Each frame figure stands beside its goal (16 ms, one frame at 60 Hz) and
// beside a plain QListView over a QStringListModel of the same 5,000 titles, scrolled the same way in the same run.
// Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/bookmark_group_benchmark [bookmarks]
#include "api/client/app_http_client.h"
#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "benchmarks/bench_signed_in.h"
#include "benchmarks/bench_timing.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_list_view.h"
#include "components/mine/mine_bookmark_rows.h"
#include "config/app_config.h"
#include "pages/bookmark/bookmark_group_detail_page.h"
#include "platform/images/image_loader.h"
#include "platform/images/image_loader_provider.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "support/fake_api_server.h"
#include "utils/clock.h"
#include "utils/page_navigation.h"
#include "viewmodels/bookmark/bookmark_group_detail_view_model.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// Used when no argument is given; an argument is clamped to 50 to 20000 in main.
constexpr int kBookmarkBenchDefault = 5000;
// Sets both the length of a page and the cursor arithmetic in bookmarkBenchPage, which must agree.
constexpr int kBookmarkBenchPageSize = 50;
constexpr double kBookmarkBenchFrameGoalMs = 16;
constexpr int kBookmarkBenchWidth = 440;
constexpr int kBookmarkBenchHeight = 844;

// Every fifth bookmark has no picture; the others have one to four by index % 4. Index 4 gives 0,
// index 6 gives 1 + 2 = 3 and index 7 gives 1 + 3 = 4.
int bookmarkBenchPictures(int index)
{
    return index % 5 == 4 ? 0 : 1 + index % 4;
}

// The modulus must match the sixteen picture routes registered in main, or some addresses would
// have no answer. Index 15 has four pictures, seeds 15 to 18, which become 15, 0, 1 and 2.
std::string bookmarkBenchPictureUrl(const QString &origin, int seed)
{
    return QString(origin + QStringLiteral("/pictures/%1.png").arg(seed % 16)).toStdString();
}

QString bookmarkBenchTitle(int index)
{
    return QStringLiteral("收藏 %1 · 雨后老街的清晨，巷口那家豆浆铺又开门了").arg(index);
}

// Builds one page of the list, counted from zero. The last page may be short: with 120 bookmarks,
// page 2 starts at index 100 and the loop stops at 120.
Json bookmarkBenchPage(const QString &origin, int page, int bookmarks)
{
    Json items = Json::array();
    for (int i = 0; i < kBookmarkBenchPageSize; ++i) {
        const int index = page * kBookmarkBenchPageSize + i;
        if (index >= bookmarks)
            break;
        Json assets = Json::array();
        for (int p = 0; p < bookmarkBenchPictures(index); ++p)
            assets.push_back(bookmarkBenchPictureUrl(origin, index + p));
        // Ids start at 1 while indexes start at 0; bookmarkBenchMedia subtracts the 1 again to
        // find the same pictures.
        items.push_back(Json { { "id", 1 + index }, { "post_type", index % 3 == 0 ? "creator" : "personal" },
            { "author", Json { { "id", 100 + index % 30 }, { "display_name", "作者" + std::to_string(index % 30) },
                            { "avatar_url", bookmarkBenchPictureUrl(origin, index) } } },
            { "title", bookmarkBenchTitle(index).toStdString() },
            { "content", "早上七点的街道还带着夜雨的气味，石板路上反着光。" },
            { "assets", std::move(assets) }, { "asset_count", bookmarkBenchPictures(index) },
            { "published_at", "2026-03-07T01:05:00Z" }, { "like_count", index * 7 % 20000 },
            { "comment_count", index % 90 }, { "viewer", Json { { "is_bookmarked", true } } } });
    }
    // The cursor is simply the next page number as text. With 5000 bookmarks, page 98 gives 4950 <
    // 5000 and points to page 99, where 5000 < 5000 is false, so the cursor is null and the list
    // ends.
    const bool more = (page + 1) * kBookmarkBenchPageSize < bookmarks;
    return Json { { "items", std::move(items) }, { "next_cursor", more ? Json(std::to_string(page + 1)) : Json() },
        { "has_more", more } };
}

// The image sets of the posts asked for, as the media endpoint answers them.
Json bookmarkBenchMedia(const QString &origin, const QString &ids)
{
    Json items = Json::array();
    for (const QString &text : ids.split(QLatin1Char(','))) {
        // An absent post_ids still yields one empty piece, which parses to 0 and so to index -1.
        // That has 1 + (-1 % 4) = 0 pictures, so the answer is a single item without images.
        const int index = text.toInt() - 1;
        Json images = Json::array();
        for (int p = 0; p < bookmarkBenchPictures(index); ++p) {
            const std::string url = bookmarkBenchPictureUrl(origin, index + p);
            images.push_back(Json { { "asset_id", "a" + std::to_string(index) + "-" + std::to_string(p) },
                { "thumbnail_url", url }, { "url", url } });
        }
        // The total comes from the same function as asset_count in the page, so the two answers
        // agree on each post.
        items.push_back(Json { { "post_id", index + 1 }, { "state", "available" },
            { "image_total", bookmarkBenchPictures(index) }, { "complete", true }, { "images", std::move(images) } });
    }
    return Json { { "items", std::move(items) } };
}

// Draws a picture whose colours follow from its seed. Seeds 0 to 15 give hues 0 to 330 in steps of
// 22, so no two share a background; the rectangle lies 120 degrees further, wrapping round: seed
// 15 gives 330 and 90.
QByteArray bookmarkBenchPicture(int seed)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 22 % 360, 90, 220));
    QPainter painter(&image);
    painter.fillRect(QRect(40, 40, 160, 100), QColor::fromHsv((seed * 22 + 120) % 360, 120, 160));
    // Painting has to end before the image is read for saving.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Figures of one pass over a list. overGoal counts frames strictly above the goal, so a frame of
// exactly 16 ms is met, as in bookmarkBenchLine.
struct BookmarkBenchScroll {
    double meanMs = 0;
    double worstMs = 0;
    int frames = 0;
    int overGoal = 0;
};

// One frame: the scroll step, the events it queued (pictures arriving, blocks measured again) and the repaint.
BookmarkBenchScroll bookmarkBenchScroll(QAbstractItemView *list)
{
    QScrollBar *bar = list->verticalScrollBar();
    // At least 1, since a step of 0 from a tiny viewport would keep the loop below from ending.
    const int step = std::max(1, list->viewport()->height() / 2);
    BookmarkBenchScroll figures;
    double total = 0;
    // The maximum is read again on each pass because the events handled inside can change the
    // length of the list. A list that does not scroll has a maximum of 0 and still gives one
    // frame.
    for (int value = 0; value <= bar->maximum(); value += step) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(value);
        // Handled inside the timed frame, so their cost counts. User input is left out to keep it
        // from moving the list during the measurement.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // repaint() paints before it returns, whereas update() would leave the painting to a later
        // event, outside this frame's time.
        list->viewport()->repaint();
        const double ms = benchtiming::ms(frame);
        figures.worstMs = std::max(figures.worstMs, ms);
        figures.overGoal += ms > kBookmarkBenchFrameGoalMs ? 1 : 0;
        total += ms;
        ++figures.frames;
    }
    figures.meanMs = total / std::max(1, figures.frames);
    return figures;
}

// The verdict compares the figure with the goal alone; the baseline is printed beside it and does
// not affect it.
void bookmarkBenchLine(const char *what, double ms, double baselineMs)
{
    std::printf("  %-26s %9.3f ms   goal <= %.0f ms %-6s   baseline %9.3f ms\n", what, ms, kBookmarkBenchFrameGoalMs,
        ms <= kBookmarkBenchFrameGoalMs ? "met" : "missed", baselineMs);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Text that is not a number parses to 0 and is raised to 50, one full page.
    const int bookmarks
        = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 50, 20000) : kBookmarkBenchDefault;

    FakeApiServer server;
    const QString origin = server.baseUrl();
    int pagesAnswered = 0;
    const auto answerPage = [&](const RecordedRequest &request) {
        ++pagesAnswered;
        // The first request carries no cursor and gets page 0; later ones bring back the page
        // number sent as next_cursor.
        const int page = request.queryValue(QStringLiteral("cursor")).value_or(QStringLiteral("0")).toInt();
        return FakeResponse::envelope(bookmarkBenchPage(origin, page, bookmarks));
    };
    // Both versions of the path share one handler, so pagesAnswered counts requests to either.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmarks"), answerPage);
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/me/bookmarks"), answerPage);
    const Json empty { { "items", Json::array() }, { "next_cursor", nullptr }, { "has_more", false } };
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/bookmarks/unavailable"), FakeResponse::envelope(empty));
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/post-media"), [&](const RecordedRequest &request) {
        return FakeResponse::envelope(bookmarkBenchMedia(origin, request.queryValue(QStringLiteral("post_ids")).value_or(QString())));
    });
    // All sixteen pictures are drawn and encoded before any timer starts, so this work stays out
    // of the figures.
    QList<QByteArray> pictures;
    for (int seed = 0; seed < 16; ++seed)
        pictures.append(bookmarkBenchPicture(seed));
    for (int seed = 0; seed < 16; ++seed)
        server.on(QStringLiteral("GET"), QStringLiteral("/pictures/%1.png").arg(seed),
            FakeResponse::raw(200, pictures[seed], QByteArrayLiteral("image/png")));

    std::unique_ptr<ProviderContainer> signedIn = benchSignedInContainer(origin);
    ProviderContainer &container = *signedIn;
    // Attached before the page is built, so the loader is in place when the tiles first need
    // pictures.
    ImageLoaderScope::attach(QCoreApplication::instance(), container.read(imageLoaderProvider).get());

    QElapsedTimer timer;
    // Started before the page is constructed, so the first figure includes building it as well as
    // fetching and showing rows.
    timer.start();
    BookmarkGroupDetailPage page(container, std::make_unique<BookmarkGroupDetailViewModel>(container, QStringLiteral("all")),
        QPointer<PageNavigation>());
    page.resize(kBookmarkBenchWidth, kBookmarkBenchHeight);
    page.show();
    auto *list = page.findChild<NuvoListView *>(QStringLiteral("bookmark-posts-list"));
    // A missing list or a model of another type both leave rows null, and the check below then
    // stops before its lambda can use it.
    auto *rows = list ? qobject_cast<MineBookmarkRows *>(list->model()) : nullptr;
    if (!rows || !benchtiming::until([&] { return rows->rowCount() > 0; }, 300000, 5)) {
        std::fprintf(stderr, "the group never showed its first page\n");
        return 1;
    }
    const double firstPageMs = benchtiming::ms(timer);
    // Scrolling to the end until the list has every bookmark: each page is asked for near the end.
    timer.restart();
    // The bar is sent to its maximum on each check, since every page that arrives moves the end
    // further down. Both conditions are needed: all rows present, and the view model aware that no
    // page is left.
    if (!benchtiming::until([&] {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            return rows->rowCount() >= bookmarks && !page.viewModel()->state().hasMore;
        }, 300000, 5)) {
        std::fprintf(stderr, "the list stopped at %d of %d bookmarks\n", rows->rowCount(), bookmarks);
        return 1;
    }
    const double loadAllMs = benchtiming::ms(timer);
    list->verticalScrollBar()->setValue(0);
    // Lets the work caused by the jump to the top run before the first timed frame.
    QCoreApplication::processEvents();
    const BookmarkBenchScroll figures = bookmarkBenchScroll(list);
    // Again, with the pictures and the image blocks of the rows met before at hand where they were kept.
    list->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    // The same pass over the same list, so a difference from the first shows what the first left
    // ready.
    const BookmarkBenchScroll again = bookmarkBenchScroll(list);

    // The baseline: the same titles in a plain list view of the same size.
    QStringList titles;
    for (int index = 0; index < bookmarks; ++index)
        titles.append(bookmarkBenchTitle(index));
    QStringListModel plainModel(titles);
    QListView plain;
    plain.setModel(&plainModel);
    // Lets the view take one row's size for all of them, which keeps the baseline's layout cheap.
    plain.setUniformItemSizes(true);
    // The bar then counts pixels, so the step of half a viewport means the same distance as in its
    // computation. Counted in items, the same step would jump over hundreds of rows.
    plain.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    plain.resize(list->size());
    plain.show();
    // Before the window is exposed and laid out the bar's maximum can still be 0, and the baseline
    // would then consist of a single frame.
    benchtiming::until([&] {
        return plain.windowHandle() && plain.windowHandle()->isExposed() && plain.verticalScrollBar()->maximum() > 0;
    }, 300000, 5);
    const BookmarkBenchScroll baseline = bookmarkBenchScroll(&plain);

    // The page count is what the server answered: 5000 bookmarks asked for once each make 5000 /
    // 50 = 100.
    std::printf("bookmark group: %d bookmarks in %d pages of %d, full tiles at %d px (baseline: a QListView over a "
                "QStringListModel)\n",
        rows->rowCount(), pagesAnswered, kBookmarkBenchPageSize, kBookmarkBenchWidth);
    std::printf("  first page on screen        %9.1f ms\n", firstPageMs);
    std::printf("  every page by scrolling     %9.1f ms\n", loadAllMs);
    bookmarkBenchLine("scroll frame, mean", figures.meanMs, baseline.meanMs);
    bookmarkBenchLine("scroll frame, worst", figures.worstMs, baseline.worstMs);
    bookmarkBenchLine("scroll again, mean", again.meanMs, baseline.meanMs);
    bookmarkBenchLine("scroll again, worst", again.worstMs, baseline.worstMs);
    // Each pass prints its own frame count because the number of steps follows from the length of
    // its list.
    std::printf("  frames over %.0f ms: %d of %d (again %d of %d; baseline %d of %d)\n", kBookmarkBenchFrameGoalMs,
        figures.overGoal, figures.frames, again.overGoal, again.frames, baseline.overGoal, baseline.frames);
    // Locals are destroyed in reverse order, so the container goes before the application object;
    // the loader is detached from the application first.
    ImageLoaderScope::attach(QCoreApplication::instance(), nullptr);
    return 0;
}
