// Pages a points ledger of 5,000 entries (250 pages of 20) into the points tab of the companion benefits page by
// scrolling its view to the end until every entry is there, then scrolls the tab from top to bottom repainting
// every step. The pages come from a loopback server in the process, so the figures are the client's own work plus
// loopback HTTP. Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/companion_ledger_benchmark [entries]
#include "api/client/app_http_client.h"
#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "benchmarks/bench_signed_in.h"
#include "benchmarks/bench_timing.h"
#include "components/common/nuvo_paged_list_base.h"
#include "config/app_config.h"
#include "pages/companion/companion_benefits_page.h"
#include "routes/app_router.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_store.h"
#include "support/fake_api_server.h"
#include "utils/clock.h"
#include "viewmodels/companion/companion_benefits_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>

namespace {

using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

constexpr int kLedgerBenchPageSize = 20;

// Builds the reply for one zero-based page, with a cursor to the next page or null on the last
// one. With 50 entries, page 2 starts at 40, holds ids 40 to 49 and ends the list. A page past the
// end gives an empty item array and a null cursor.
Json ledgerBenchPage(int page, int entries)
{
    Json items = Json::array();
    const int first = page * kLedgerBenchPageSize;
    for (int i = first; i < std::min(entries, first + kLedgerBenchPageSize); ++i) {
        // Every third entry is a spend of 30 with a longer reason and the rest are gains of 10, so
        // neighbouring rows differ in sign and text length.
        items.push_back(Json { { "id", "ledger-" + std::to_string(i) }, { "version", 1 }, { "asset", "points" },
            { "delta", i % 3 == 0 ? -30 : 10 }, { "reason", i % 3 == 0 ? "兑换服务券：满300减30" : "每日签到" },
            { "created_at", "2026-12-01T02:00:00Z" } });
    }
    // The strict comparison avoids an empty trailing page: with 40 entries, page 1 gives 20 + 20 <
    // 40, which is false, so the cursor is null.
    const bool more = first + kLedgerBenchPageSize < entries;
    return Json { { "items", std::move(items) }, { "next_cursor", more ? Json(std::to_string(page + 1)) : Json() } };
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // An argument that isn't a number converts to 0 and is clamped to 20, so it gives the smallest
    // run and not the default.
    const int entries = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 20, 20000) : 5000;

    FakeApiServer server;
    int answered = 0;
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
        FakeResponse::envelope(Json { { "enabled", true }, { "history_enabled", true } }));
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/benefits/account"),
        FakeResponse::envelope(Json { { "version", 1 }, { "available_points", 1280 } }));
    // The first request carries no cursor and is read as page 0. Later ones send back the page
    // number that the previous reply put in next_cursor.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/benefits/ledger"), [&](const RecordedRequest &request) {
        ++answered;
        const int page = request.queryValue(QStringLiteral("cursor")).value_or(QStringLiteral("0")).toInt();
        return FakeResponse::envelope(ledgerBenchPage(page, entries));
    });

    // Needs the server's address, so the server comes first. The container is declared before the
    // page because the page's state is built on it, and locals are destroyed in reverse order.
    std::unique_ptr<ProviderContainer> signedIn = benchSignedInContainer(server.baseUrl());
    ProviderContainer &container = *signedIn;

    QElapsedTimer timer;
    timer.start();
    // The timer is already running, so the load figure includes building and showing the page as
    // well as fetching the entries.
    CompanionBenefitsPage page(std::make_unique<CompanionBenefitsState>(container, QStringLiteral("points"), Clock::system()),
        QPointer<AppRouter>(), Clock::system());
    page.resize(440, 844);
    page.show();
    auto *scroll = page.findChild<QScrollArea *>(QStringLiteral("companion-benefits-scroll"));
    NuvoPagedListBase *list = page.listOf(QStringLiteral("/benefits/ledger?asset=points"));
    if (!scroll || !list) {
        std::fprintf(stderr, "the points tab has no ledger\n");
        return 1;
    }
    QScrollBar *bar = scroll->verticalScrollBar();
    // The user keeps scrolling to the end: each time near it, the next page is asked for.
    const bool loaded = benchtiming::until([&] {
        if (list->store().count() >= entries)
            return true;
        // The maximum is read anew on every call because it grows as rows are added; a value kept
        // from earlier would stop short of the new end.
        bar->setValue(bar->maximum());
        return false;
    }, 240000, 2);
    if (!loaded) {
        std::fprintf(stderr, "the points tab never showed %d entries (%lld)\n", entries, qlonglong(list->store().count()));
        return 1;
    }
    const double loadMs = benchtiming::ms(timer);

    // The load time is already taken, so the jump back to the top isn't part of it. Handling
    // pending events here keeps their work out of the first measured scroll frame.
    bar->setValue(0);
    QCoreApplication::processEvents();
    const benchtiming::ScrollFigures scrolled = benchtiming::scrollThrough(scroll);

    std::printf("companion ledger benchmark: %lld entries in %d pages of %d\n", qlonglong(list->store().count()),
        answered, kLedgerBenchPageSize);
    // The divisor is the number of ledger requests answered: 5,000 ms over 250 requests prints
    // 20.00 ms a page. The lower bound of 1 prevents a division by zero.
    std::printf("  paged into the points tab          %9.1f ms   (%.2f ms a page)\n", loadMs,
        loadMs / std::max(1, answered));
    std::printf("  scroll: %d frames of half a viewport   mean %6.3f ms   worst %6.3f ms   (paint %6.3f ms)\n",
        scrolled.frames, scrolled.meanMs, scrolled.worstMs, scrolled.paintMeanMs);
    return 0;
}
