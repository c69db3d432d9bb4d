// One refresh of the booking page for a booking that shows every block (staff profile with reviews, fees with
// every row, meeting, progress, rules, after-sales, payments, refunds, replacements, changes, review and a long
// timeline): the reply decoded, then the page's blocks made and laid out again at 440 px. Measured two ways
// over many rounds: the decode alone, and a whole refresh through the page's holder against a loopback server in
// the process (read, decode, rebuild, layout and paint). Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/companion_booking_detail_benchmark [rounds]
#include "api/companion/companion_booking.h"
#include "benchmarks/bench_signed_in.h"
#include "benchmarks/bench_timing.h"
#include "async/fire_and_forget.h"
#include "components/companion/companion_async_view.h"
#include "pages/companion/companion_booking_detail_page.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "support/fake_api_server.h"
#include "utils/clock.h"
#include "utils/page_navigation.h"
#include "viewmodels/companion/companion_booking_detail_state.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// Replies differ in the version alone, which lets the refresh loop tell its own reply from the one
// already on the page. The rest stays constant, so each round decodes and lays out the same
// amount.
Json detailBenchBooking(qint64 version)
{
    // Ratings run 5, 4, 5 on the first three days of the month. The day is a fixed 0 followed by
    // one digit, so more than nine reviews would make malformed dates.
    Json reviews = Json::array();
    for (int i = 0; i < 3; ++i)
        reviews.push_back(Json { { "id", "rv-" + std::to_string(i) }, { "rating", 5 - i % 2 }, { "content", "讲解细致，拍照很好看。" },
            { "created_at", "2026-11-0" + std::to_string(i + 1) + "T02:00:00Z" } });
    // Even entries are "created" and odd ones "payment_confirmed", six of each.
    Json events = Json::array();
    for (int i = 0; i < 12; ++i)
        events.push_back(Json { { "action", i % 2 ? "payment_confirmed" : "created" }, { "created_at", "2026-12-01T02:00:00Z" } });
    // The amounts and ids agree with each other: the 10000 refunded is the succeeded refund rf-1
    // and the resolved dispute dp-0, the 5000 pending is rf-2, and the open dispute is dp-1. The
    // second payment names change ch-1, which the changes route in main serves.
    return Json { { "id", "cb-bench" }, { "version", version }, { "status", "BOOKED" }, { "viewer_role", "buyer" },
        { "workflow", "scheduled_service_v1" }, { "product_title", "迪士尼全天陪玩 · 排队规划与拍照" }, { "location_name", "上海迪士尼乐园" },
        { "start_at", "2026-12-26T02:00:00Z" }, { "end_at", "2026-12-26T12:00:00Z" }, { "adults", 2 }, { "children", 1 },
        { "duration_minutes", 600 }, { "notes", "孩子五岁，想优先安排适合儿童的项目。" }, { "rules", "开始前24小时可免费取消。" },
        { "contact_name", "林小雨" }, { "contact_phone", "138****0001" }, { "provider_name", "旅行者苏苏" },
        { "provider_user_id", "10006" }, { "total_minor", 137600 }, { "payable_minor", 127600 }, { "paid_minor", 127600 },
        { "refunded_minor", 10000 }, { "pending_refund_minor", 5000 }, { "has_open_dispute", true },
        { "allowed_actions", Json::array({ "messages", "view_changes" }) },
        { "provider_profile", Json { { "display_name", "旅行者苏苏" }, { "introduction", "一个人的旅行，一群人的故事。" },
                                  { "languages", Json::array({ "普通话", "英语" }) }, { "qualification_mode", "permanent" },
                                  { "review_count", 12 }, { "rating_average", 4.8 }, { "recent_reviews", reviews } } },
        { "review", Json { { "id", "rv" }, { "rating", 5 }, { "content", "非常满意" } } },
        { "disputes", Json::array({ Json { { "id", "dp-1" }, { "status", "open" }, { "reason", "迟到了30分钟" }, { "created_at", "2026-12-02T02:00:00Z" } },
                          Json { { "id", "dp-0" }, { "status", "resolved" }, { "reason", "少拍了照片" }, { "refund_minor", 10000 } } }) },
        { "payment_attempts", Json::array({ Json { { "id", "pa-1" }, { "status", "SUCCEEDED" }, { "channel", "wechat" }, { "amount_minor", 127600 } },
                                  Json { { "id", "pa-2" }, { "status", "pending" }, { "channel", "alipay" }, { "amount_minor", 5000 }, { "change_id", "ch-1" } } }) },
        { "refunds", Json::array({ Json { { "id", "rf-1" }, { "status", "SUCCEEDED" }, { "amount_minor", 10000 }, { "reason", "售后裁定退款" } },
                         Json { { "id", "rf-2" }, { "status", "processing" }, { "amount_minor", 5000 }, { "reason", "行程变更差额退款" } } }) },
        { "events", events } };
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and becomes 1 round; 50000 becomes 10000. The lower
    // bound of 1 also keeps the divisions by rounds below from dividing by zero.
    const int rounds = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 1, 10000) : 200;

    // The decode alone.
    const std::string body = detailBenchBooking(1).dump();
    QElapsedTimer timer;
    timer.start();
    // Summing the event counts gives every decoded booking a use, so the work cannot be dropped as
    // unused. The sum also supplies the printed event count: 200 rounds give 2400, and 2400 / 200
    // is 12.
    qint64 kept = 0;
    for (int i = 0; i < rounds; ++i)
        kept += CompanionBooking::fromJson(Json::parse(body)).events.size();
    // Covers parsing the text and building the booking; the body was serialised once, before the
    // clock started.
    const double decodeMs = benchtiming::ms(timer) / rounds;

    FakeApiServer server;
    // The booking handler reads this by reference at each request, so raising it changes the next
    // reply without registering the route again. The handler also builds the JSON afresh each
    // time, and that cost falls within the refresh figure.
    qint64 version = 1;
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
        FakeResponse::envelope(Json { { "enabled", true }, { "history_enabled", true } }));
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/companion/bookings/cb-bench"),
        [&version](const RecordedRequest &) { return FakeResponse::envelope(detailBenchBooking(version)); });
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/bookings/cb-bench/changes"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", "ch-1" }, { "status", "ready" }, { "start_at", "2026-12-27T02:00:00Z" },
                                                                 { "duration_minutes", 120 } } }) } }));
    // Declared before the page, so it is destroyed after the page and the state that use it.
    std::unique_ptr<ProviderContainer> signedIn = benchSignedInContainer(server.baseUrl());
    auto state = std::make_unique<CompanionBookingDetailState>(*signedIn, QStringLiteral("cb-bench"), Clock::system(), [] { return true; });
    // The page takes ownership of the state in the next statement; this plain pointer stays usable
    // for as long as the page keeps it.
    CompanionBookingDetailState *holder = state.get();
    CompanionBookingDetailPage page(std::move(state), CompanionBookingSlots {}, nullptr);
    page.resize(440, 844);
    page.show();
    // Gives 0 until the view has settled and the page shows its content, and 0 matches no version
    // as they start at 1. The settled test comes first, so the booking's value is not read while a
    // load is under way.
    const auto shownVersion = [&] {
        const CompanionBookingDetailView &view = holder->state();
        return view.settled() && page.body()->shown() == CompanionAsyncView::Shown::content ? view.booking.value().version : 0;
    };
    // The first load is finished before the clock restarts, so building the page for the first
    // time is not part of the refresh mean.
    if (!benchtiming::until([&] { return shownVersion() == 1; })) {
        std::fprintf(stderr, "the booking page never showed the booking\n");
        return 1;
    }
    double worstMs = 0;
    timer.restart();
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer one;
        one.start();
        // Raised before the refresh starts, so what the page already shows cannot satisfy the
        // wait: round 0 waits for version 2, round 1 for version 3.
        ++version;
        bool done = false;
        // The pointers are passed as parameters because a coroutine copies those into its frame.
        // Captures would live in the temporary lambda, which is gone once this statement ends,
        // while the refresh may still be suspended.
        fireAndForget([](CompanionBookingDetailState *holder, bool *done) -> QCoro::Task<void> {
            co_await holder->refresh();
            *done = true;
        }(holder, &done));
        // Both conditions are needed: done says the refresh has run to its end, and the version
        // says that its reply is what the page shows. A round that times out ends the program with
        // status 1 and prints no figures.
        if (!benchtiming::until([&] { return done && shownVersion() == version; }, 20000, 0)) {
            std::fprintf(stderr, "refresh %d never showed\n", i);
            return 1;
        }
        // repaint() paints at once, where update() would only queue it, so the painting falls
        // within this round's time.
        page.repaint();
        worstMs = std::max(worstMs, benchtiming::ms(one));
    }
    // Taken from the clock around the whole loop, while the worst case comes from the clock of
    // each round.
    const double refreshMs = benchtiming::ms(timer) / rounds;
    std::printf("companion booking detail benchmark: %d rounds, a booking with every block (%lld events)\n", rounds,
        qlonglong(kept / rounds));
    std::printf("  decode of the reply                 mean %7.3f ms\n", decodeMs);
    // A refresh includes a decode of the same kind of reply, so the gap between the two means is
    // what the loopback read, rebuild, layout and painting cost.
    std::printf("  refresh: read, decode, relayout     mean %7.3f ms   worst %7.3f ms\n", refreshMs, worstMs);
    return 0;
}
