// Pages 5,000 posts into the community page ("/communities/:community_id") through its "加载更多" button, a page of
// 20 at a time from a loopback server in the process, then scrolls the whole list from top to bottom, half a
// viewport a step, painting every step. The baseline, measured in the same run: the same pages read through the same
// network client into a plain QListView over a QStringListModel of the titles, and that list scrolled the same way.
// The posts carry no pictures, so the figures are the page's own work (paging, merging, card layout and painting)
// plus loopback HTTP. The page shows no post until the community itself has come ("/communities/:id"), and the app's
// request rules refuse a posts reply that does not confirm comment presentation "v2"; when the first page never
// shows, the program prints what the page asked and what it shows. Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/community_posts_benchmark [posts] [page size]
#include "api/client/app_http_client.h"
#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "async/fire_and_forget.h"
#include "benchmarks/bench_signed_in.h"
#include "benchmarks/bench_timing.h"
#include "components/common/nuvo_list_view.h"
#include "config/app_config.h"
#include "pages/community/community_detail_page.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "support/fake_api_server.h"
#include "utils/clock.h"
#include "viewmodels/community/community_detail_page_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

namespace {

using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

constexpr qint64 kPostsBenchCommunity = 9;
constexpr int kPostsBenchDefault = 5000;
constexpr int kPostsBenchPageDefault = 20;
// Paging in: every page through the button against the same pages into a plain list, and an absolute ceiling that
// says the 250 presses stay well under the time a reader would spend on them.
constexpr double kPostsBenchLoadGoalRatio = 3;
constexpr double kPostsBenchLoadGoalMs = 15000;
// A page added at the end costs about what the first one did: the list is not laid out again whole.
constexpr double kPostsBenchLastPageGoalRatio = 3;
// Feed cards with an author line, a tag and action counts against plain text rows: the goals are ratios to the
// plain list's frames on the same machine, as an absolute frame time says more about the machine than the list.
constexpr double kPostsBenchMeanGoalRatio = 3;
constexpr double kPostsBenchWorstGoalRatio = 4;

Json postsBenchCommunity()
{
    return Json { { "id", kPostsBenchCommunity }, { "name", "雨天读书会" }, { "description", "每周共读一本书，聊聊书里的句子" },
        { "member_count", 12345 }, { "post_count", kPostsBenchDefault }, { "version", 3 },
        { "creator", { { "id", 7 }, { "display_name", "阿青" } } },
        { "viewer",
            { { "is_joined", true }, { "role", "member" }, { "can_post", true }, { "can_comment", true },
                { "can_manage_content", false }, { "can_leave", true } } } };
}

std::string postsBenchTitle(int index)
{
    return "第 " + std::to_string(index) + " 次共读 · 雨天里的句子";
}

Json postsBenchPage(int page, int posts, int pageSize)
{
    Json items = Json::array();
    for (int i = 0; i < pageSize; ++i) {
        const int index = page * pageSize + i;
        if (index >= posts)
            break;
        std::string content = "读到第" + std::to_string(1 + index % 30) + "章，作者写雨落在旧书店的玻璃上，";
        for (int line = 0; line < index % 4; ++line)
            content += "我想起小时候在外婆家的屋檐下等雨停，一等就是一个下午。";
        items.push_back(Json { { "id", 100000 + index }, { "post_type", "community" }, { "title", postsBenchTitle(index) },
            { "content", std::move(content) },
            { "author", { { "id", 5000 + index % 37 }, { "display_name", "读者" + std::to_string(index % 37) } } },
            { "community", { { "id", kPostsBenchCommunity }, { "name", "雨天读书会" } } },
            { "published_at", "2026-03-07T01:05:00Z" }, { "like_count", index % 97 }, { "comment_count", index % 13 },
            { "view_count", 40 + index }, { "viewer", { { "is_liked", index % 5 == 0 }, { "is_bookmarked", false } } } });
    }
    const bool more = (page + 1) * pageSize < posts;
    // The posts of a community are read with comment presentation "v2", which the reply confirms.
    return Json { { "items", std::move(items) }, { "next_cursor", more ? Json(std::to_string(page + 1)) : Json() },
        { "has_more", more }, { "comment_presentation", "v2" } };
}

// What the page asked the server and what it shows: the first thing to read when it never shows a post.
void postsBenchDiagnose(const FakeApiServer &server, const CommunityDetailPage &page)
{
    for (const RecordedRequest &request : server.requests())
        std::fprintf(stderr, "  asked %s %s?%s\n", qPrintable(request.method), qPrintable(request.path),
            qPrintable(request.rawQuery));
    const CommunityDetailSnapshot &shown = page.state()->snapshot();
    std::fprintf(stderr, "  community %s, posts %lld, loading %d, failed %d, status \"%s\"\n",
        shown.community ? "shown" : "missing", static_cast<long long>(shown.posts.size()), shown.loadingPosts,
        shown.postsFailed, qPrintable(page.statusLabel()->text()));
}

// The time of each page from its press to its rows on screen.
struct PostsBenchPaging {
    double totalMs = 0;
    double firstPagesMs = 0; // mean of the first ten pages after the first
    double lastPagesMs = 0; // mean of the last ten
    int pages = 0;
    bool complete = false;
};

double postsBenchMean(const QList<double> &times, qsizetype from, qsizetype count)
{
    double total = 0;
    qsizetype used = 0;
    for (qsizetype i = std::max<qsizetype>(0, from); i < std::min(times.size(), from + count); ++i, ++used)
        total += times[i];
    return used > 0 ? total / used : 0.0;
}

PostsBenchPaging postsBenchPageIn(const std::function<int()> &rows, const std::function<bool()> &more,
    const std::function<bool()> &press, int posts)
{
    PostsBenchPaging paging;
    QList<double> times;
    QElapsedTimer all;
    all.start();
    while (rows() < posts && more()) {
        const int before = rows();
        QElapsedTimer page;
        page.start();
        if (!press() || !benchtiming::until([&] { return rows() > before || !more(); }, 20000))
            break;
        times.append(benchtiming::ms(page));
    }
    paging.totalMs = benchtiming::ms(all);
    paging.pages = static_cast<int>(times.size());
    paging.firstPagesMs = postsBenchMean(times, 0, 10);
    paging.lastPagesMs = postsBenchMean(times, times.size() - 10, 10);
    paging.complete = rows() >= posts;
    return paging;
}

// Where the baseline's paging stands.
struct PostsBenchPlainCursor {
    std::optional<QString> next;
    bool more = true;
};

// One page of the baseline: the titles appended to the plain model.
QCoro::Task<void> postsBenchPlainPage(std::shared_ptr<NetworkClient> client, QString path,
    PostsBenchPlainCursor &cursor, QStringListModel &model)
{
    NetworkRequestArgs args;
    args.queryParameters["sort"] = "hot";
    if (cursor.next)
        args.queryParameters["cursor"] = cursor.next->toStdString();
    auto reading = client->get<Json>(std::move(path), [](const Json &data) { return data; }, std::move(args));
    const Json data = co_await std::move(reading);
    const Json &items = data.at("items");
    const int at = model.rowCount();
    model.insertRows(at, static_cast<int>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i)
        model.setData(model.index(at + static_cast<int>(i)), QString::fromStdString(items[i].at("title").get<std::string>()));
    cursor.more = data.at("has_more").get<bool>();
    cursor.next = cursor.more ? std::optional(QString::fromStdString(data.at("next_cursor").get<std::string>()))
                              : std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int posts = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 20, 20000) : kPostsBenchDefault;
    const int pageSize
        = argc > 2 ? std::clamp(QString::fromLocal8Bit(argv[2]).toInt(), 5, 100) : kPostsBenchPageDefault;

    FakeApiServer server;
    const QString base = QStringLiteral("/api/v1/communities/%1").arg(kPostsBenchCommunity);
    server.on(QStringLiteral("GET"), base, FakeResponse::envelope(postsBenchCommunity()));
    server.on(QStringLiteral("GET"), base + QStringLiteral("/posts"), [&](const RecordedRequest &request) {
        const int page = request.queryValue(QStringLiteral("cursor")).value_or(QStringLiteral("0")).toInt();
        return FakeResponse::envelope(postsBenchPage(page, posts, pageSize));
    });
    // A plain member: no report-task entry, no moderation.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/moderation-capabilities"),
        FakeResponse::envelope(Json { { "enabled", false }, { "can_hide", false } }));

    std::unique_ptr<ProviderContainer> signedIn = benchSignedInContainer(server.baseUrl());
    ProviderContainer &container = *signedIn;
    const std::shared_ptr<NetworkClient> client = container.read(networkClientProvider);

    QElapsedTimer timer;
    timer.start();
    CommunityDetailPage page(container, std::make_unique<CommunityDetailPageState>(container, kPostsBenchCommunity));
    page.resize(440, 844);
    page.show();
    NuvoListView *list = page.postList();
    const auto rows = [&] { return list->model()->rowCount(); };
    // The rows show as the store takes them in, before the load has settled and offers "加载更多".
    if (!benchtiming::until([&] { return rows() > 0 && !page.state()->snapshot().loadingPosts; }, 20000)) {
        std::fprintf(stderr, "the community page never showed its first page\n");
        postsBenchDiagnose(server, page);
        return 1;
    }
    const double firstPageMs = benchtiming::ms(timer);
    const PostsBenchPaging paging = postsBenchPageIn(
        rows, [&] { return page.state()->snapshot().hasMore; },
        [&] {
            QPushButton *button = page.loadMoreButton();
            if (!benchtiming::until([&] { return button->isVisible() && button->isEnabled(); }, 20000))
                return false;
            button->click();
            return true;
        },
        posts);
    if (!paging.complete) {
        std::fprintf(stderr, "the page stopped at %d of %d posts\n", rows(), posts);
        postsBenchDiagnose(server, page);
        return 1;
    }
    list->verticalScrollBar()->setValue(0);
    const benchtiming::ScrollFigures figures = benchtiming::scrollThrough(list);
    list->verticalScrollBar()->setValue(0);
    const benchtiming::ScrollFigures again = benchtiming::scrollThrough(list);

    // The baseline: the same pages through the same client into a plain list of their titles, of the same size.
    QStringListModel plainModel;
    QListView plain;
    plain.setModel(&plainModel);
    plain.setUniformItemSizes(true);
    plain.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    plain.resize(440, 844 - 100);
    plain.show();
    benchtiming::until([&] { return plain.windowHandle() && plain.windowHandle()->isExposed(); });
    PostsBenchPlainCursor plainCursor;
    const auto plainRows = [&] { return plainModel.rowCount(); };
    const auto plainPress = [&] {
        fireAndForget(postsBenchPlainPage(client, QStringLiteral("/communities/%1/posts").arg(kPostsBenchCommunity),
                          plainCursor, plainModel),
            [&](std::exception_ptr) {
                std::fprintf(stderr, "a page of the baseline failed\n");
                plainCursor.more = false;
            });
        return true;
    };
    // Its first page is in before the clock starts, as the page's is.
    plainPress();
    benchtiming::until([&] { return plainRows() > 0 || !plainCursor.more; }, 20000);
    const PostsBenchPaging plainPaging
        = postsBenchPageIn(plainRows, [&] { return plainCursor.more; }, plainPress, posts);
    plain.verticalScrollBar()->setValue(0);
    const benchtiming::ScrollFigures baseline = benchtiming::scrollThrough(&plain);

    std::printf("community page: %d posts in %d pages of %d (baseline: the same pages into a QListView over a "
                "QStringListModel)\n",
        rows(), paging.pages + 1, pageSize);
    std::printf("  first page on screen          %9.1f ms\n", firstPageMs);
    benchtiming::printRatioLine("every page by 加载更多", paging.totalMs, kPostsBenchLoadGoalRatio, plainPaging.totalMs);
    std::printf("  every page, absolute          %9.1f ms   goal <= %.0f ms %s\n", paging.totalMs, kPostsBenchLoadGoalMs,
        paging.totalMs <= kPostsBenchLoadGoalMs ? "met" : "missed");
    const double growth = paging.firstPagesMs > 0 ? paging.lastPagesMs / paging.firstPagesMs : 0.0;
    std::printf("  a page, first ten / last ten  %9.3f ms / %.3f ms   ratio %5.1fx   goal <= %.1fx %s\n",
        paging.firstPagesMs, paging.lastPagesMs, growth, kPostsBenchLastPageGoalRatio,
        growth <= kPostsBenchLastPageGoalRatio ? "met" : "missed");
    std::printf("  baseline page, first / last   %9.3f ms / %.3f ms\n", plainPaging.firstPagesMs, plainPaging.lastPagesMs);
    benchtiming::printRatioLine("scroll frame, mean", figures.meanMs, kPostsBenchMeanGoalRatio, baseline.meanMs);
    benchtiming::printRatioLine("scroll frame, worst", figures.worstMs, kPostsBenchWorstGoalRatio, baseline.worstMs);
    benchtiming::printRatioLine("scroll again, mean", again.meanMs, kPostsBenchMeanGoalRatio, baseline.meanMs);
    benchtiming::printRatioLine("scroll again, worst", again.worstMs, kPostsBenchWorstGoalRatio, baseline.worstMs);
    std::printf("  of a frame, the repaint: mean %.3f ms (again %.3f ms, baseline %.3f ms)\n", figures.paintMeanMs,
        again.paintMeanMs, baseline.paintMeanMs);
    std::printf("  scroll frames: %d (baseline %d)\n", figures.frames, baseline.frames);
    return 0;
}
