// The home tab of the application from its entry point, against the loopback fake API: signing in lands on it,
// and a second start over the same stores draws it from the account's cached content without asking the server.
// Only the stores (a preferences file in a temporary directory, an in-memory secure store) and the API origin
// are replaced.
#include "components/auth/auth_agreement.h"
#include "components/auth/auth_line_field.h"
#include "components/legal/privacy_consent_content.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/startup/session_startup_gate.h"
#include "config/app_config.h"
#include "main/app_entry.h"
#include "main/startup_loaders.h"
#include "pages/auth/intro_guide_page.h"
#include "pages/auth/login_page.h"
#include "pages/legal/privacy_consent_gate.h"
#include "pages/mine/help_feedback_page.h"
#include "pages/shell/main_shell.h"
#include "components/home/home_activity_banner.h"
#include "components/home/industry_tabs.h"
#include "pages/home/home_page.h"
#include "components/companion/companion_entry_surface.h"
#include "pages/companion/companion_home_entry.h"
#include "main/app_provider_scope.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "viewmodels/home/home_page_state.h"
#include "platform/storage/in_memory_secure_store.h"
#include "platform/storage/json_file_preferences_store.h"
#include "platform/storage/time_limited_secure_store.h"
#include "utils/clock.h"

#include "api/client/network_client_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "e2e/app_journey_test.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QElapsedTimer>
#include <QListView>

#include <cstdio>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

using namespace e2e;

Json homeData()
{
    return Json { { "categories", Json::array({ Json { { "code", "game" }, { "name", "游戏" } } }) },
        { "banners", Json::array({ Json { { "id", 1 }, { "title", "春日活动" }, { "target_type", "activity" }, { "activity_id", 8 } },
                         Json { { "id", 2 }, { "title", "创作者招募" } } }) },
        { "featured_creators",
            Json::array({ Json { { "id", 3 }, { "display_name", "林间小鹿" }, { "follower_count", 10 },
                { "intro", "记录山野与城市" }, { "main_interests", Json::array({ Json { { "name", "摄影" } } }) } } }) },
        { "new_creator_posts", Json::array({ Json { { "id", 5 }, { "creator_id", 3 }, { "title", "第一篇" },
                                   { "content_preview", "你好" }, { "author", Json { { "id", 7 }, { "display_name", "林间小鹿" } } } } }) },
        { "comment_presentation", "v2" } };
}

// Notes when the main shell is first shown and when the home carousel is first painted after that.
class HomeFirstScreenWatch final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<MainShell *>(watched) && !shellShown) {
            shellShown = true;
            clock.start();
        }
        if (event->type() == QEvent::Paint && shellShown && paintedAfterUs < 0 && qobject_cast<HomeActivityBanner *>(watched))
            paintedAfterUs = clock.nsecsElapsed() / 1000;
        return false;
    }

    bool shellShown = false;
    QElapsedTimer clock;
    qint64 paintedAfterUs = -1;
};

class HomeEndToEndTest : public AppJourneyTest {
protected:
    void SetUp() override
    {
        AppJourneyTest::SetUp();
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/home"), FakeResponse::envelope(homeData()));
    }
};

TEST_F(HomeEndToEndTest, SigningInShowsTheHomeTabAndTheNextStartDrawsItFromTheCacheAtOnce)
{
    start();
    signInToHome();

    // The home tab replaced the "not available yet" page of the first branch and shows the server's content.
    waitFor([&] { return shown<HomePage>(window.get()) && shown<HomePage>(window.get())->pageState()->state().hasContent(); });
    HomePage *home = shown<HomePage>(window.get());
    EXPECT_TRUE(home->banner()->isVisible());
    EXPECT_EQ(home->tabs()->labels(), (QStringList { QStringLiteral("推荐"), QStringLiteral("游戏") }));
    EXPECT_EQ(home->creatorList()->model()->rowCount(), 1);
    EXPECT_EQ(home->postList()->model()->rowCount(), 1);
    const QList<RecordedRequest> reads = requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/home"));
    ASSERT_GE(reads.size(), 1);
    EXPECT_EQ(reads.front().rawQuery, QStringLiteral("comment_presentation=v2"));
    EXPECT_EQ(reads.front().header("Authorization"), kBearer);
    waitFor([&] { return preferencesText().contains("nuvo_home_content_cache_v1_42"); });

    // A second start from the stored session: the first screen comes from the cache, with no request.
    stop();
    server.clear();
    HomeFirstScreenWatch watch;
    qApp->installEventFilter(&watch);
    start();
    waitFor([&] { return watch.paintedAfterUs >= 0; });
    qApp->removeEventFilter(&watch);
    home = shown<HomePage>(window.get());
    ASSERT_TRUE(home);
    ASSERT_TRUE(home->pageState()->state().hasContent());
    EXPECT_EQ(home->banner()->counterText(), QStringLiteral("1/2"));
    EXPECT_TRUE(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/home")).isEmpty());
    const double ms = watch.paintedAfterUs / 1000.0;
    std::printf("home_first_screen_from_cache after_shell_shown_ms=%.1f\n", ms);
    EXPECT_LT(ms, 1000.0) << "drawn from the cache well within a second of the shell showing (target 100 ms)";

    // For a look at the window: MAROVANE_SHOTS_DIR names the folder, at the default size and 1440 px wide.
    const QString shots = qEnvironmentVariable("MAROVANE_SHOTS_DIR");
    if (!shots.isEmpty()) {
        testsupport::runUntilSettled();
        window->grab().save(QDir(shots).filePath(QStringLiteral("homepage-default.png")));
        window->resize(1440, 900);
        testsupport::runUntilSettled();
        window->grab().save(QDir(shots).filePath(QStringLiteral("homepage-1440.png")));
    }
}

// With the companion service on, the home tab shows the companion entry below the featured activities; a pull
// re-reads its status and its recent orders, and the orders row opens the newest booking.
TEST_F(HomeEndToEndTest, TheCompanionEntryShowsRefreshesAndOpensTheNewestBooking)
{
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
        FakeResponse::envelope(Json { { "enabled", true }, { "history_enabled", true }, { "sales_enabled", false } }));
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/bookings"),
        FakeResponse::envelope(Json { { "items",
            Json::array({ { { "id", "b7" }, { "status", "AWAITING_PAYMENT" }, { "product_title", "乐园一日陪玩" } } }) } }));
    start();
    signInToHome();

    HomePage *home = nullptr;
    waitFor([&] {
        home = shown<HomePage>(window.get());
        return home && home->companionEntry()->isVisible()
            && home->companionEntry()->findChild<QLabel *>() != nullptr
            && requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/bookings")).size() == 1;
    });
    CompanionHomeEntry *entry = home->companionEntry();
    auto *card = entry->findChild<CompanionEntrySurface *>(QStringLiteral("companion-home-entry"));
    auto *recent = entry->findChild<CompanionEntrySurface *>(QStringLiteral("companion-home-recent"));
    ASSERT_TRUE(card && recent);
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(shownButton(card, QStringLiteral("查看服务")));
    waitFor([&] {
        for (QLabel *label : recent->findChildren<QLabel *>()) {
            if (label->toolTip() == QStringLiteral("我的订单 · 待付款"))
                return true;
        }
        return false;
    });
    // Below the banner area, above the category chips.
    EXPECT_GT(entry->mapTo(home, QPoint()).y(), home->banner()->mapTo(home, QPoint()).y());
    EXPECT_LT(entry->mapTo(home, QPoint()).y(), home->tabs()->mapTo(home, QPoint()).y());

    const QString shots = qEnvironmentVariable("MAROVANE_SHOTS_DIR");
    if (!shots.isEmpty()) {
        testsupport::runUntilSettled();
        window->grab().save(QDir(shots).filePath(QStringLiteral("companion-home-default.png")));
        window->resize(1440, 900);
        testsupport::runUntilSettled();
        window->grab().save(QDir(shots).filePath(QStringLiteral("companion-home-1440.png")));
        window->resize(380, 800);
        testsupport::runUntilSettled();
        window->grab().save(QDir(shots).filePath(QStringLiteral("companion-home-narrow.png")));
    }

    // A pull reads the status and the recent orders again.
    const int statusReads = int(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status")).size());
    home->pullToRefresh();
    waitFor([&] {
        return requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/bookings")).size() >= 2
            && requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status")).size() > statusReads
            && !home->pageState()->state().status.isRefreshing;
    });

    QTest::mouseClick(recent, Qt::LeftButton, Qt::NoModifier, recent->rect().center());
    const std::shared_ptr<AppRouter> router = shown<AppProviderScope>(window.get())->container().read(routerRefProvider);
    waitFor([&] { return router->currentLocation() == QStringLiteral("/companion/bookings/b7"); });
}

} // namespace
