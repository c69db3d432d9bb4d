// Loads the largest friend list the friend providers hold (100 pages of 50: 5,000 friends) through the ETag cache
// store into the friends tab of the messages page, then scrolls that tab's list from top to bottom repainting every
// step, and loads the list once more with every page answered 304 from the cache store. The pages come from a
// loopback server in the process, so the figures are the client's own work plus loopback HTTP. Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/friend_list_benchmark [pages]
#include "api/client/app_http_client.h"
#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "api/im/friend_list_cache_providers.h"
#include "benchmarks/bench_signed_in.h"
#include "benchmarks/bench_timing.h"
#include "config/app_config.h"
#include "pages/messages/friends_tab.h"
#include "pages/messages/friends_tab_model.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "stores/friends/friend_list_providers.h"
#include "support/fake_api_server.h"
#include "utils/clock.h"
#include "viewmodels/messages/friends_tab_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>

namespace {

using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

constexpr int kFriendBenchPages = 100;
constexpr int kFriendBenchPageSize = 50;

Json friendBenchPage(int page, int pages)
{
    Json items = Json::array();
    for (int i = 0; i < kFriendBenchPageSize; ++i) {
        const int id = 20000 + page * kFriendBenchPageSize + i;
        const QString nickname = QStringLiteral("好友%1").arg(id);
        items.push_back(Json { { "friend_user_id", id }, { "nickname", nickname.toStdString() },
            { "im_user_id", "u" + std::to_string(id) }, { "nickname_sort_key", std::string(1, char('a' + id % 26)) },
            { "cobo_handle", "cobo" + std::to_string(id) }, { "avatar_url", "" } });
    }
    const bool more = page + 1 < pages;
    return Json { { "items", std::move(items) }, { "next_cursor", more ? Json(std::to_string(page + 1)) : Json() },
        { "has_more", more } };
}

// A token whose payload names account 42, so that the pages go through the cache store.
QString friendBenchToken()
{
    const QByteArray payload = QByteArrayLiteral(R"({"sub":42})");
    return QStringLiteral("h.")
        + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".s");
}

int friendRows(const FriendsTabModel &model)
{
    int rows = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        rows += model.rowAt(row).kind == FriendsTabRow::Kind::friendRow;
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 1, 120) : kFriendBenchPages;
    const int expected = std::min(pages, kFriendBenchPages) * kFriendBenchPageSize;

    FakeApiServer server;
    int answered = 0;
    int notModified = 0;
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/friends"), [&](const RecordedRequest &request) {
        const int page = request.queryValue(QStringLiteral("cursor")).value_or(QStringLiteral("0")).toInt();
        const QByteArray etag = QByteArrayLiteral("\"page-") + QByteArray::number(page) + '"';
        ++answered;
        if (request.header("If-None-Match") == etag) {
            ++notModified;
            return FakeResponse::raw(304, {}).withHeader("ETag", etag);
        }
        return FakeResponse::envelope(friendBenchPage(page, pages)).withHeader("ETag", etag);
    });

    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    std::unique_ptr<ProviderContainer> signedIn = benchSignedInContainer(server.baseUrl(), {
        friendListCachePreferencesProvider.overrideWithValue(std::shared_ptr<PreferencesStore>(preferences)),
    }, friendBenchToken());
    ProviderContainer &container = *signedIn;

    // Cold: every page from the server, each stored with its ETag.
    QElapsedTimer timer;
    timer.start();
    FriendsTab tab(new FriendsTabState(container));
    tab.resize(440, 844);
    tab.show();
    if (!benchtiming::until([&] { return friendRows(*tab.model()) == expected; }, 120000, 10)) {
        std::fprintf(stderr, "the friends tab never showed %d friends (%d)\n", expected, friendRows(*tab.model()));
        return 1;
    }
    const double coldMs = benchtiming::ms(timer);
    const int coldRequests = answered;

    // Scrolling the tab from top to bottom, one viewport step at a time, painting each step.
    QListView *list = tab.list();
    QScrollBar *bar = list->verticalScrollBar();
    const int step = std::max(1, list->viewport()->height() / 2);
    double worstMs = 0;
    double totalMs = 0;
    int frames = 0;
    for (int value = 0; value <= bar->maximum(); value += step) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(value);
        list->viewport()->repaint();
        const double ms = benchtiming::ms(frame);
        worstMs = std::max(worstMs, ms);
        totalMs += ms;
        ++frames;
    }

    // Warm: the same list again, every page answered 304 and read from the cache store.
    answered = 0;
    timer.restart();
    container.invalidate(friendsProvider);
    auto reading = container.future(friendsProvider);
    bool warmDone = false;
    qsizetype warmCount = 0;
    auto waitWarm = [](QCoro::Task<CursorPage<FriendSummary>> task, bool &done, qsizetype &count) -> QCoro::Task<void> {
        const CursorPage<FriendSummary> page = co_await std::move(task);
        count = page.items.size();
        done = true;
    };
    auto warm = waitWarm(std::move(reading), warmDone, warmCount);
    if (!benchtiming::until([&] { return warmDone; }, 120000, 10)) {
        std::fprintf(stderr, "the warm load never finished\n");
        return 1;
    }
    const double warmMs = benchtiming::ms(timer);

    std::printf("friend list benchmark: %d friends in %d pages of %d\n", expected, coldRequests, kFriendBenchPageSize);
    std::printf("  cold load into the friends tab     %9.1f ms   (%d requests, %.2f ms a page)\n", coldMs, coldRequests,
        coldMs / std::max(1, coldRequests));
    std::printf("  warm load from the cache (304s)    %9.1f ms   (%d requests, %d answered 304, %lld friends)\n", warmMs,
        answered, notModified, qlonglong(warmCount));
    std::printf("  scroll: %d frames of %d px          mean %6.3f ms   worst %6.3f ms\n", frames, step,
        totalMs / std::max(1, frames), worstMs);
    std::printf("  cache store keys for the account: %lld\n", qlonglong(preferences->keys().size()));
    return 0;
}
