// The activity screens through the application's own registrars and router, against the loopback fake API.
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "main/app_entry.h"
#include "pages/home/activity_content_page.h"
#include "pages/home/activity_detail_page.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "support/run_task.h"
#include "viewmodels/home/activity_detail_view_model.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// The id 7 also stands in activityJson and in the /activities/7 location the tests open, so the
// stubbed answer, the request counts and the page all concern the same activity.
const QString kActivityPath = QStringLiteral("/api/v1/activities/7");

// By sort_order the topics arrive as 3, 1, 2, and the rules hold an empty one and a bare string
// before the single usable one. The detail test expects the topics as 1, 2, 3 and one rule, so
// reordering or tidying this body takes away what that test proves.
Json activityJson()
{
    return Json { { "id", "7" }, { "title", "秋日露营季" }, { "summary", "带上帐篷出发" }, { "content", "分享你的露营瞬间。" },
        { "starts_at", "2026-01-05T10:00:00+08:00" }, { "ends_at", "2026-02-01" },
        { "topics",
            Json::array({ Json { { "id", 3 }, { "name", "篝火" }, { "sort_order", 3 }, { "role", "extra" } },
                Json { { "id", 1 }, { "name", "帐篷" }, { "sort_order", 1 }, { "role", "extra" } },
                Json { { "id", 2 }, { "name", "露营 日记" }, { "sort_order", 2 }, { "role", "participation" } } }) },
        { "rules", Json::array({ Json { { "content", "" } }, "裸文本", Json { { "content", "每人限投三条" } } }) },
        { "can_participate", true } };
}

// The texts come in the order findChildren walks the object tree, not by position on screen. With
// no label of that name the list is empty, so a missing label shows up as a failed comparison.
QStringList activityTexts(QWidget *root, const QString &name)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>(name))
        texts.append(label->text());
    return texts;
}

class ActivityPagesTest : public ::testing::Test {
protected:
    // The order counts: the features are registered before the router is read from the container,
    // and the session is set and its events drained before start(), so the router starts with a
    // signed-in user in place. The view has to be shown because isVisible() is true only when the
    // ancestors are shown too, which the retry checks depend on.
    void SetUp() override
    {
        AppEntry::registerBuiltInFeatures();
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a7"), QStringLiteral("entry_home"), QStringLiteral("r7"),
                { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("77") });
        drainEvents();
        router = container.read(routerRefProvider);
        router->start();
        router->view()->resize(390, 844);
        router->view()->show();
        testsupport::runUntilSettled();
    }

    // What the last page queued (the publish page starts its holder on the next turn) runs while the container
    // it reads still exists.
    void TearDown() override { drainEvents(); }

    // Navigation finishes on a later turn of the event loop, so this waits for the page type and
    // not for its data. The result is null when another type of page is current. A page of the
    // same type already on screen satisfies the wait at once, so the callers here open each type
    // only once per test.
    template<typename Page> Page *open(const QString &location)
    {
        router->go(location);
        runUntil([&] { return qobject_cast<Page *>(router->currentPage()) != nullptr; });
        return qobject_cast<Page *>(router->currentPage());
    }

    // Members are destroyed in reverse order: the router goes first, then the container it was
    // read from, then the network whose client the container was given. The container's
    // initializer also uses net, so net has to be declared above it.
    NetworkClientFixture net;
    ProviderContainer container { { networkClientProvider.overrideWithValue(net.client()) } };
    std::shared_ptr<AppRouter> router;
};

TEST_F(ActivityPagesTest, TheDetailShowsTopicsRulesAndLeadsIntoPublishingOnceLoaded)
{
    net.server.on(QStringLiteral("GET"), kActivityPath, FakeResponse::envelope(activityJson()));
    auto *page = open<ActivityDetailPage>(QStringLiteral("/activities/7"));
    // The page exists before the response arrives. The action button is the sign that the detail
    // has been built, so the labels are read only after it appears.
    runUntil([&] { return page->findChild<QPushButton *>(QStringLiteral("activity-action")) != nullptr; });
    EXPECT_EQ(activityTexts(page, QStringLiteral("activity-topic")),
        (QStringList { QStringLiteral("#帐篷"), QStringLiteral("#露营 日记"), QStringLiteral("#篝火") }));
    // A timestamp with an offset and a plain date both come out as a dotted date:
    // "2026-01-05T10:00:00+08:00" becomes 2026.01.05 and "2026-02-01" becomes 2026.02.01.
    EXPECT_EQ(activityTexts(page, QStringLiteral("activity-period")),
        QStringList { QStringLiteral("活动时间：2026.01.05 - 2026.02.01") });
    // Only the third entry of the rules has text in an object, and it is numbered 1: numbers count
    // the rules shown, not their place in the response.
    EXPECT_EQ(activityTexts(page, QStringLiteral("activity-rule")), QStringList { QStringLiteral("每人限投三条") });
    EXPECT_EQ(activityTexts(page, QStringLiteral("activity-rule-number")), QStringList { QStringLiteral("1") });
    // The main topic is the one whose role is "participation", id 2, although it is neither first
    // in the response nor first by sort_order.
    EXPECT_EQ(activityTexts(page, QStringLiteral("activity-main-topic")),
        QStringList { QStringLiteral("参与主话题  #露营 日记") });
    // activityJson carries no cover, so the page falls back to the bundled banner image.
    auto *cover = page->findChild<NuvoNetworkImage *>(QStringLiteral("activity-cover"));
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->address(), QStringLiteral("assets/images/optimized/figma/home_banner.webp"));

    auto *action = page->findChild<QPushButton *>(QStringLiteral("activity-action"));
    EXPECT_EQ(action->text(), QStringLiteral("立即参与"));
    action->click();
    runUntil([&] { return router->currentLocation().startsWith(QStringLiteral("/publish")); });
    // The topic name is form-encoded: each character becomes its UTF-8 bytes, 露 giving %E9%9C%B2,
    // and the space becomes "+". A space written as %20 would fail this comparison.
    EXPECT_EQ(router->currentLocation().toStdString(),
        "/publish?activity_id=7&activity_topic_id=2&activity_topic_name=%E9%9C%B2%E8%90%A5+%E6%97%A5%E8%AE%B0");

    // The detail is kept: opening it again shows it at once, without a request.
    router->go(QStringLiteral("/activities/7"));
    runUntil([&] { return qobject_cast<ActivityDetailPage *>(router->currentPage()) != nullptr; });
    auto *again = qobject_cast<ActivityDetailPage *>(router->currentPage());
    // The phase is read as soon as the page is current, with no wait for a load, and the request
    // count below stays at 1. Together they show that the kept detail was used.
    EXPECT_EQ(again->viewModel()->state().phase, ActivityDetailState::Phase::Loaded);
    EXPECT_EQ(net.server.requestCount(QStringLiteral("GET"), kActivityPath), 1);
}

TEST_F(ActivityPagesTest, AFailedLoadOffersARetryThatStaysUntilTheNewResult)
{
    net.server.on(QStringLiteral("GET"), kActivityPath,
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } }));
    auto *page = open<ActivityDetailPage>(QStringLiteral("/activities/7"));
    runUntil([&] { return page->viewModel()->state().phase == ActivityDetailState::Phase::Failed; });
    auto *retry = page->findChild<QPushButton *>(QStringLiteral("activity-retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isVisible());
    EXPECT_EQ(retry->text(), QStringLiteral("活动加载失败，点击重试"));

    // Registering the path again replaces the failing answer, and the delay holds the good one
    // back while the checks after the click run.
    net.server.on(QStringLiteral("GET"), kActivityPath, FakeResponse::envelope(activityJson()).withDelay(100));
    retry->click();
    // Read straight after the click: the phase stays Failed until the new result is in, so the
    // wait below has to look for Loaded and not merely for an end to the failure.
    EXPECT_EQ(page->viewModel()->state().phase, ActivityDetailState::Phase::Failed);
    EXPECT_TRUE(retry->isVisible()) << "the error screen stays while the retry runs";
    runUntil([&] { return page->viewModel()->state().phase == ActivityDetailState::Phase::Loaded; });
    EXPECT_EQ(net.server.requestCount(QStringLiteral("GET"), kActivityPath), 2);
}

TEST_F(ActivityPagesTest, TheSampleAndLegacyScreensLoadNothing)
{
    auto *content = open<ActivityContentPage>(QStringLiteral("/activity-content"));
    EXPECT_EQ(content->findChild<NuvoSecondaryAppBar *>()->title(), QStringLiteral("精选参与内容"));
    EXPECT_EQ(content->selectedTab(), 1);
    // Events are drained first so that a tab change has finished rebuilding the list before its
    // images are collected.
    const auto imageHeights = [&] {
        drainEvents();
        QList<int> heights;
        for (NuvoNetworkImage *image : content->findChildren<NuvoNetworkImage *>(QStringLiteral("activity-content-image")))
            heights.append(image->maximumHeight());
        return heights;
    };
    EXPECT_EQ(imageHeights(), (QList<int> { 160, 160 }));
    EXPECT_EQ(content->findChildren<QLabel *>(QStringLiteral("activity-content-play")).size(), 0);
    // Tab 1 has two images of height 160 and no play mark. Tab 2 has a first image of 180 and one
    // play mark, so both the heights and the mark tell the tabs apart.
    content->selectTab(2);
    EXPECT_EQ(imageHeights(), (QList<int> { 180, 160 }));
    EXPECT_EQ(content->findChildren<QLabel *>(QStringLiteral("activity-content-play")).size(), 1);

    router->go(QStringLiteral("/home/activity"));
    runUntil([&] { return router->currentLocation() == QStringLiteral("/home/activity"); });
    drainEvents();
    // The label is looked up from the top-level window by its object name, so this check needs no
    // page type for the legacy screen.
    auto *text = router->view()->window()->findChild<QLabel *>(QStringLiteral("legacy-activity-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("请从有效活动 Banner 进入活动详情"));
    // The shortened prefix matches paths beginning with "activity" as well as "activities". Other
    // requests may be made; only these are ruled out.
    for (const RecordedRequest &request : net.server.requests())
        EXPECT_FALSE(request.path.startsWith(QStringLiteral("/api/v1/activit"))) << request.path.toStdString();
}

// These functions work on a plain ActivityDetail, so no router, session or server is set up. One
// detail is changed step by step, and each check relies on the fields left by those before it.
TEST(ActivityDetailViewModelTest, TheBottomActionAndDateTexts)
{
    ActivityDetail detail;
    detail.id = 7;
    detail.participationTopic = ActivityTopic { 2, QString(), 0, QStringLiteral("participation") };
    detail.canParticipate = true;
    detail.currentEntryPostId = 123;
    EXPECT_EQ(ActivityDetailViewModel::actionFor(detail),
        (ActivityDetailAction { ActivityDetailAction::Kind::ViewEntry, QStringLiteral("查看我的参与动态"),
            QStringLiteral("/posts/123") }))
        << "the own entry wins over joining";
    detail.currentEntryPostId.reset();
    // With the own entry gone, joining comes next. The topic still has its id 2, but its name is
    // empty, so activity_topic_name is missing from the query.
    EXPECT_EQ(ActivityDetailViewModel::actionFor(detail).location,
        QStringLiteral("/publish?activity_id=7&activity_topic_id=2")) << "an empty topic name is left out";
    detail.canParticipate = false;
    EXPECT_EQ(ActivityDetailViewModel::actionFor(detail),
        (ActivityDetailAction { ActivityDetailAction::Kind::Blocked, QStringLiteral("暂不可参与"), QString() }));
    // A reason given in the detail replaces the default blocked label.
    detail.participationBlockReason = QStringLiteral("名额已满");
    EXPECT_EQ(ActivityDetailViewModel::actionFor(detail).label, QStringLiteral("名额已满"));

    // Text that is no full date passes through unchanged, and an empty end leaves the space after
    // the dash blank.
    detail.startsAt = QStringLiteral("2026");
    detail.endsAt.clear();
    EXPECT_EQ(ActivityDetailViewModel::periodText(detail), QStringLiteral("活动时间：2026 - "));
    EXPECT_EQ(ActivityDetailViewModel::dateText(QStringLiteral("2026-01-05T10:00:00+08:00")), QStringLiteral("2026.01.05"));
}

} // namespace
