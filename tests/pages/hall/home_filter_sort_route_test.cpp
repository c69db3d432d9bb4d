// The filter and sort page reached through the application's entry point and its real router, against the
// loopback fake API: signed in as a user would, then pushed with the hall's selection as the route's extra.
#include "components/auth/auth_agreement.h"
#include "components/auth/auth_line_field.h"
#include "components/hall/hall_option_chip.h"
#include "components/startup/session_startup_gate.h"
#include "config/app_config.h"
#include "main/app_entry.h"
#include "main/nuvo_app.h"
#include "main/startup_loaders.h"
#include "pages/auth/intro_guide_page.h"
#include "pages/auth/login_page.h"
#include "pages/hall/hall_of_fame_page.h"
#include "pages/hall/home_filter_sort_page.h"
#include "pages/shell/main_shell.h"
#include "platform/storage/in_memory_secure_store.h"
#include "platform/storage/json_file_preferences_store.h"
#include "routes/app_router.h"
#include "viewmodels/hall/hall_of_fame_view_model.h"
#include "viewmodels/hall/home_filter_sort_page_state.h"

#include "api/client/network_client_fixture.h"
#include "async/fire_and_forget.h"
#include "support/run_task.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeResponse;

namespace {

// The login reply and /api/v1/me both use this user, so the two agree on who is signed in.
Json hallRouteUser()
{
    return Json { { "id", "42" }, { "status", "normal" }, { "nickname", "小鹿" }, { "profile_version", 1 } };
}

// Returns the first visible descendant of the given type, or null. The visibility test matters
// because a widget can exist in the tree without being on screen. The root itself is not searched.
template<typename W> W *hallRouteShown(QWidget *root)
{
    for (W *widget : root->findChildren<W *>()) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Finds a visible button by its text or its object name, so callers can use whichever is stable.
// It returns null when there is none, which lets it double as a wait condition.
QAbstractButton *hallRouteButton(QWidget *root, const QString &textOrName)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && (button->text() == textOrName || button->objectName() == textOrName))
            return button;
    }
    return nullptr;
}

// ASSERT_TRUE needs a function returning void. On a null button it records the failure and leaves
// only this helper; the calling test goes on.
void hallRouteClick(QAbstractButton *button)
{
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// The parameters are taken by value so they live in the coroutine's frame while it is suspended.
// The shared result also stays valid if the caller has already returned.
QCoro::Task<void> hallRoutePush(AppRouter *router, QVariant extra, std::shared_ptr<std::optional<QVariant>> result)
{
    QCoro::Task<QVariant> pushing = router->push(QStringLiteral("/home/filter-sort"), std::move(extra));
    // The push finishes when the page is left. Filling the optional only then separates "not back
    // yet" from "back with nothing", which is an invalid QVariant inside a filled optional.
    result->emplace(co_await std::move(pushing));
}

class HomeFilterSortRouteTest : public testing::Test {
protected:
    // Everything the app may ask for during startup and sign-in is registered before it starts,
    // and the configuration is pointed at the fake server before that.
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        AppConfig::overrideCurrent(testsupport::loopbackConfig(server));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/legal-updates"),
            FakeResponse::envelope(Json { { "updates", Json::array() } }));
        server.on(QStringLiteral("POST"), QStringLiteral("/api/v2/me/legal-consents"),
            FakeResponse::envelope(Json { { "accepted", true } }));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FakeResponse::envelope(hallRouteUser()));
        server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/sessions"),
            FakeResponse::envelope(Json { { "access_token", "access-hall-1" }, { "refresh_token", "refresh-hall-1" },
                { "next_step", "entry_home" }, { "user", hallRouteUser() } }));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/interest-categories"),
            FakeResponse::envelope(Json::array({ Json { { "code", "food" }, { "name", "美食" },
                { "interests", Json::array({ Json { { "id", "1" }, { "name", "烘焙" } } }) } } })));
        // One creator only, so a loaded hall can be recognised by a row count of 1.
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators"),
            FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 5 }, { "display_name", "小鹿" } } }) },
                { "has_more", false } }));
        // The preferences live in a temporary directory of this test, so no earlier run's choices
        // carry over and the first-start screens appear.
        const QString path = directory.filePath(QStringLiteral("preferences.json"));
        // The path is captured by value because the loader may run after SetUp has returned.
        // Secrets go to a store that exists in memory only.
        window = AppEntry::start(StartupDependencies::overStores(
            [path] { return std::shared_ptr<PreferencesStore>(JsonFilePreferencesStore::openOrReset(path)); },
            std::make_shared<InMemorySecureStore>()));
    }

    void TearDown() override
    {
        // The window is destroyed before the loop settles, while the server and the directory are
        // still there for work that is finishing.
        window.reset();
        testsupport::runUntilSettled();
    }

    // The limit is 15 seconds per condition, since whole startup and login steps run behind some
    // of these waits.
    void waitFor(const std::function<bool()> &condition) const { testsupport::runUntil(condition, 15s); }

    // Walks a new user's path: accept the terms, page through the introduction, log in, and arrive
    // at /home. Each step waits for its own screen, because clicking earlier would find no button.
    void signIn()
    {
        waitFor([&] { return hallRouteButton(window.get(), QStringLiteral("同意并继续")); });
        hallRouteClick(hallRouteButton(window.get(), QStringLiteral("同意并继续")));
        waitFor([&] { return hallRouteShown<IntroGuidePage>(window.get()); });
        auto *intro = hallRouteShown<IntroGuidePage>(window.get());
        // Every page but the last has a numbered next button, counted from 0. With three pages the
        // loop would click next-0 and next-1, and the enter button ends the guide. Waiting for
        // currentPage() keeps one click from running into the next page change.
        for (int page = 0; page < IntroGuidePage::kPageCount - 1; ++page) {
            const QString next = QStringLiteral("intro-guide-next-%1").arg(page);
            waitFor([&] { return hallRouteButton(intro, next); });
            hallRouteClick(hallRouteButton(intro, next));
            waitFor([&] { return intro->currentPage() == page + 1; });
        }
        waitFor([&] { return hallRouteButton(intro, QStringLiteral("intro-guide-enter")); });
        hallRouteClick(hallRouteButton(intro, QStringLiteral("intro-guide-enter")));
        waitFor([&] { return hallRouteShown<LoginPage>(window.get()); });
        LoginPage *login = hallRouteShown<LoginPage>(window.get());
        QTest::keyClicks(login->phoneField()->lineEdit(), QStringLiteral("13800138000"));
        QTest::keyClicks(login->credentialField()->lineEdit(), QStringLiteral("Secret123"));
        // The agreement is ticked before the login button is clicked.
        hallRouteClick(login->agreement()->toggle());
        hallRouteClick(hallRouteButton(login, QStringLiteral("登录")));
        // The shell's location is checked too, so the wait ends only when the login has led to the
        // home page.
        waitFor([&] {
            MainShell *shell = hallRouteShown<MainShell>(window.get());
            return shell && shell->location() == QStringLiteral("/home");
        });
    }

    // Declared first and so destroyed last, after the window that talks to it.
    testsupport::FakeApiServer server;
    QTemporaryDir directory;
    std::unique_ptr<QWidget> window;
};

// Follows a selection through the real router: it goes in as the route's extra, is edited on the
// page, and comes back as the result of the push.
TEST_F(HomeFilterSortRouteTest, TheHallsSelectionGoesInAndTheConfirmedOneComesBack)
{
    signIn();
    NuvoApp *app = window->findChild<NuvoApp *>();
    ASSERT_TRUE(app && app->router());

    HomeCreatorFilterSelection fromHall;
    fromHall.sort = HomeCreatorSort::followers;
    fromHall.minimumFollowers = 10000;
    fromHall.fromHallOfFame = true;
    auto result = std::make_shared<std::optional<QVariant>>();
    // The push is not awaited here, because it completes only after the page is closed, and the
    // test itself has to close it.
    fireAndForget(hallRoutePush(app->router(), QVariant::fromValue(fromHall), result));
    waitFor([&] { return hallRouteShown<HomeFilterSortPage>(window.get()); });
    HomeFilterSortPage *page = hallRouteShown<HomeFilterSortPage>(window.get());
    EXPECT_EQ(page->findChild<QLineEdit *>(QStringLiteral("home-filter-minimum"))->text(), QStringLiteral("10000"));
    EXPECT_TRUE(page->state()->showsHallNote());
    // The food chip depends on the categories reply, so the page can be visible before the chip
    // is.
    waitFor([&] { return hallRouteButton(page, QStringLiteral("home-filter-category-food")); });

    hallRouteClick(hallRouteButton(page, QStringLiteral("home-filter-category-food")));
    hallRouteClick(hallRouteButton(page, QStringLiteral("home-filter-preset-3")));
    hallRouteClick(hallRouteButton(page, QStringLiteral("确认筛选")));
    waitFor([&] { return result->has_value(); });
    // The type is checked first because value<>() returns a default selection when the variant
    // holds something else, which would hide a wrong result.
    ASSERT_EQ((*result)->metaType(), QMetaType::fromType<HomeCreatorFilterSelection>());
    const auto chosen = (*result)->value<HomeCreatorFilterSelection>();
    // The sort was not touched on the page, so it comes back as it went in, while the preset has
    // replaced the minimum of 10000 with 100000.
    EXPECT_EQ(chosen.sort, HomeCreatorSort::followers);
    EXPECT_EQ(chosen.category, QStringLiteral("food"));
    EXPECT_EQ(chosen.minimumFollowers, 100000);
    EXPECT_EQ(chosen.maximumFollowers, std::nullopt);
    EXPECT_FALSE(chosen.fromHallOfFame);
    // The first page must be gone before the next push, otherwise the lookup below could return
    // the old one.
    waitFor([&] { return !hallRouteShown<HomeFilterSortPage>(window.get()); });

    // Opened without an extra: the plain labels; going back returns nothing.
    result->reset();
    fireAndForget(hallRoutePush(app->router(), QVariant(), result));
    waitFor([&] { return hallRouteShown<HomeFilterSortPage>(window.get()); });
    page = hallRouteShown<HomeFilterSortPage>(window.get());
    EXPECT_FALSE(page->state()->showsHallNote());
    QTest::keyClick(page, Qt::Key_Escape);
    waitFor([&] { return result->has_value(); });
    // Escape completes the push as well, but with an invalid variant, so a caller can tell it from
    // a confirmed choice.
    EXPECT_FALSE((*result)->isValid());
}

// The same trip started from the hall's own filter button, checked by what the hall then asks the
// server for.
TEST_F(HomeFilterSortRouteTest, TheHallOpensItsFiltersAndAppliesTheConfirmedChoice)
{
    signIn();
    NuvoApp *app = window->findChild<NuvoApp *>();
    ASSERT_TRUE(app && app->router());
    app->router()->go(QStringLiteral("/home/hall-of-fame?category=food"));
    waitFor([&] { return hallRouteShown<HallOfFamePage>(window.get()); });
    HallOfFamePage *hall = hallRouteShown<HallOfFamePage>(window.get());
    waitFor([&] { return hall->listView()->isVisible() && hall->listView()->model()->rowCount() == 1; });
    // The category in the route's query string becomes the hall's selection.
    EXPECT_EQ(hall->viewModel()->state().value().selection.category, QStringLiteral("food"));

    hallRouteClick(window->findChild<QToolButton *>(QStringLiteral("hall-open-filters")));
    waitFor([&] { return hallRouteShown<HomeFilterSortPage>(window.get()); });
    HomeFilterSortPage *filters = hallRouteShown<HomeFilterSortPage>(window.get());
    EXPECT_TRUE(filters->state()->showsHallNote());
    // Only the sort is changed, so the category must survive the trip unchanged.
    hallRouteClick(hallRouteButton(filters, QStringLiteral("home-filter-sort-posts")));
    hallRouteClick(hallRouteButton(filters, QStringLiteral("确认筛选")));
    // Comparing with the earlier pointer shows that the hall kept its page under the filters and
    // was not built again.
    waitFor([&] { return hallRouteShown<HallOfFamePage>(window.get()) == hall; });
    // Waiting for hasLoaded as well makes sure the second list has arrived before the requests are
    // read.
    waitFor([&] {
        const auto &state = hall->viewModel()->state();
        return state.hasValue() && state.value().selection.sort == HomeCreatorSort::posts && state.value().hasLoaded;
    });
    QStringList creatorQueries;
    for (const auto &request : server.requests()) {
        if (request.path == QStringLiteral("/api/v1/creators"))
            creatorQueries.append(request.rawQuery);
    }
    // Exactly two creator requests are expected in the whole session: the hall's first load and
    // the one after confirming. The raw query is compared, so the order of the parameters counts
    // too.
    EXPECT_EQ(creatorQueries, (QStringList { QStringLiteral("category=food&sort=comprehensive"),
                                  QStringLiteral("category=food&sort=posts") }));
}

} // namespace
