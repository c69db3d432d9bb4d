// Scrolls the groups tab's "已加入" list through 1,000 groups: the pages (20 of 50) come from a loopback server in
// the process as the list asks for them near its end, then the full list is scrolled from top to bottom, half a
// viewport a step, painting every step. Each figure stands beside its goal and beside a plain QListView over a
// QStringListModel of the same 1,000 names, scrolled the same way. Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/groups_tab_benchmark [groups]
#include "api/client/app_http_client.h"
#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "benchmarks/bench_signed_in.h"
#include "benchmarks/bench_timing.h"
#include "components/common/nuvo_list_view.h"
#include "components/mine/paged_collection_view.h"
#include "config/app_config.h"
#include "pages/messages/chat_group_collection_body.h"
#include "pages/messages/groups_page.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/paging/paged_collection.h"
#include "support/fake_api_server.h"
#include "utils/clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

constexpr int kGroupsBenchDefault = 1000;
constexpr int kGroupsBenchPageSize = 50;
// Painted rows with composite avatars, pills and buttons against plain text rows: the goals are ratios to the plain
// list's frames on the same machine, as an absolute frame time says more about the machine than about the list.
constexpr double kGroupsBenchMeanGoalRatio = 2;
constexpr double kGroupsBenchWorstGoalRatio = 3;
constexpr double kGroupsBenchLoadGoalMs = 5000;

Json groupsBenchPage(int page, int groups)
{
    Json items = Json::array();
    for (int i = 0; i < kGroupsBenchPageSize; ++i) {
        const int index = page * kGroupsBenchPageSize + i;
        if (index >= groups)
            break;
        Json members = Json::array();
        for (int m = 0; m < 1 + index % 9; ++m)
            members.push_back(Json { { "user_id", 50000 + m }, { "nickname", "成员" + std::to_string(m) } });
        items.push_back(Json { { "id", 1 + index }, { "name", "社群 " + std::to_string(index) + " · 周末一起拍照" },
            { "group_status", "active" }, { "my_status", "active" },
            { "my_role", index % 7 == 0 ? "owner" : (index % 5 == 0 ? "admin" : "member") },
            { "member_count", 3 + index % 400 }, { "provider_group_id", "@TGS#" + std::to_string(1 + index) },
            { "avatar_members", std::move(members) }, { "joined_at", "2026-03-07T01:05:00Z" } });
    }
    const bool more = (page + 1) * kGroupsBenchPageSize < groups;
    return Json { { "items", std::move(items) }, { "next_cursor", more ? Json(std::to_string(page + 1)) : Json() },
        { "has_more", more } };
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int groups = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 50, 5000) : kGroupsBenchDefault;

    FakeApiServer server;
    int pagesAnswered = 0;
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/chat-groups"), [&](const RecordedRequest &request) {
        ++pagesAnswered;
        const int page = request.queryValue(QStringLiteral("cursor")).value_or(QStringLiteral("0")).toInt();
        return FakeResponse::envelope(groupsBenchPage(page, groups));
    });
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/recommendations"),
        FakeResponse::envelope(Json { { "items", Json::array() }, { "next_cursor", nullptr }, { "has_more", false } }));

    std::unique_ptr<ProviderContainer> signedIn = benchSignedInContainer(server.baseUrl());
    ProviderContainer &container = *signedIn;

    QElapsedTimer timer;
    timer.start();
    GroupsPage page(container, GroupsPage::Holders::of(container), nullptr);
    page.resize(440, 844);
    page.show();
    ChatGroupCollectionBody *joined = page.body(GroupsTabKind::joined);
    const auto rows = [&] { return joined->collectionView()->model()->rowCount(); };
    if (!benchtiming::until([&] { return rows() > 0; })) {
        std::fprintf(stderr, "the groups tab never showed its first page\n");
        return 1;
    }
    const double firstPageMs = benchtiming::ms(timer);
    // Scrolling to the end until the list has every group: each page is asked for near the end.
    NuvoListView *list = joined->collectionView()->list();
    timer.restart();
    if (!benchtiming::until([&] {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            return rows() >= groups && !joined->collectionView()->collection().state().hasMore;
        })) {
        std::fprintf(stderr, "the list stopped at %d of %d groups\n", rows(), groups);
        return 1;
    }
    const double loadAllMs = benchtiming::ms(timer);
    list->verticalScrollBar()->setValue(0);
    const benchtiming::ScrollFigures figures = benchtiming::scrollThrough(list);
    // Again over rows painted before: the delegate draws them from its row cache (the last 256 rows).
    list->verticalScrollBar()->setValue(0);
    const benchtiming::ScrollFigures again = benchtiming::scrollThrough(list);

    // The baseline: the same names in a plain list view of the same size.
    QStringList names;
    for (int index = 0; index < groups; ++index)
        names.append(QStringLiteral("社群 %1 · 周末一起拍照").arg(index));
    QStringListModel plainModel(names);
    QListView plain;
    plain.setModel(&plainModel);
    plain.setUniformItemSizes(true);
    plain.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    plain.resize(440, 844 - 100);
    plain.show();
    benchtiming::until([&] {
        return plain.windowHandle() && plain.windowHandle()->isExposed() && plain.verticalScrollBar()->maximum() > 0;
    });
    const benchtiming::ScrollFigures baseline = benchtiming::scrollThrough(&plain);

    std::printf("groups tab: %d groups in %d pages of %d (baseline: a QListView over a QStringListModel)\n", rows(),
        pagesAnswered, kGroupsBenchPageSize);
    std::printf("  first page on screen          %9.1f ms\n", firstPageMs);
    std::printf("  every page by scrolling       %9.1f ms   goal <= %.0f ms %s\n", loadAllMs, kGroupsBenchLoadGoalMs,
        loadAllMs <= kGroupsBenchLoadGoalMs ? "met" : "missed");
    benchtiming::printRatioLine("scroll frame, mean", figures.meanMs, kGroupsBenchMeanGoalRatio, baseline.meanMs);
    benchtiming::printRatioLine("scroll frame, worst", figures.worstMs, kGroupsBenchWorstGoalRatio, baseline.worstMs);
    benchtiming::printRatioLine("scroll again, mean", again.meanMs, kGroupsBenchMeanGoalRatio, baseline.meanMs);
    benchtiming::printRatioLine("scroll again, worst", again.worstMs, kGroupsBenchWorstGoalRatio, baseline.worstMs);
    std::printf("  of a frame, the repaint: mean %.3f ms (again %.3f ms, baseline %.3f ms)\n", figures.paintMeanMs,
        again.paintMeanMs, baseline.paintMeanMs);
    std::printf("  scroll frames: %d (baseline %d)\n", figures.frames, baseline.frames);
    return 0;
}
