// The creator page through the running application: the entry point, the real router and the shell, against the
// loopback fake API, after the user signed in the way a user does.
#include "components/auth/auth_agreement.h"
#include "components/auth/auth_line_field.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/creator/creator_profile_header.h"
#include "components/friends/chat_profile_friend_button.h"
#include "components/membership/membership_avatar_decoration.h"
#include "components/membership/membership_profile_badge.h"
#include "components/membership/membership_profile_surface.h"
#include "components/startup/session_startup_gate.h"
#include "config/app_config.h"
#include "main/app_entry.h"
#include "main/app_provider_scope.h"
#include "main/startup_loaders.h"
#include "pages/auth/intro_guide_page.h"
#include "pages/auth/login_page.h"
#include "pages/creator/creator_detail_page.h"
#include "pages/home/home_page.h"
#include "platform/storage/in_memory_secure_store.h"
#include "platform/storage/json_file_preferences_store.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "viewmodels/creator/creator_detail_view_model.h"

#include "api/client/network_client_fixture.h"
#include "support/run_task.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeResponse;

namespace {

// One long test drives the application from a first start to a creator page, back to home and to
// the same creator again, with canned replies from a loopback server. The free functions find
// visible widgets, click them and wait on conditions, and each wait brings up the widget that the
// next click needs. Replies have to be registered before the application starts. The user built
// here answers both the sign-in and the /me request, so the two agree on the account.
Json creatorE2eUser()
{
    return Json { { "id", "42" }, { "status", "normal" }, { "nickname", "小鹿" }, { "profile_version", 1 } };
}

// Searches the descendants of root, not root itself. A widget under a hidden parent does not count
// as visible, so pages that exist but are not on screen are skipped. Null means none is shown,
// which lets the result serve directly as a wait condition.
template<typename W> W *creatorE2eShown(QWidget *root)
{
    for (W *widget : root->findChildren<W *>()) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The whole label has to match: a search for "关注" does not find "已关注", which is how the test tells
// the two follow states apart.
QAbstractButton *creatorE2eButton(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->text() == text)
            return button;
    }
    return nullptr;
}

// Only the one widget findChild returns is tested for visibility, so the name should be unique
// below root; a hidden first match gives null even if a visible namesake exists.
QAbstractButton *creatorE2eNamed(QWidget *root, const QString &name)
{
    auto *button = root->findChild<QAbstractButton *>(name);
    return button && button->isVisible() ? button : nullptr;
}

// A null button is recorded as a fatal failure, but ASSERT_TRUE returns from this helper only and
// the calling test carries on.
void creatorE2eClick(QAbstractButton *button)
{
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// The 15 seconds apply to each wait separately, not to the test as a whole.
void creatorE2eWait(const std::function<bool()> &condition)
{
    testsupport::runUntil(condition, 15s);
}

// The add-friend bar is the page's bottom bar: under the tabs, at the bottom of the page.
void creatorE2eExpectBarAtTheBottom(CreatorDetailPage *page)
{
    QWidget *bar = page->friendBar();
    ASSERT_TRUE(bar);
    // A bar not yet laid out can have no height, and the rectangles below would then mean nothing.
    creatorE2eWait([&] { return bar->isVisible() && bar->height() > 0; });
    // Both rectangles are mapped into the page's coordinates, because the position of a widget is
    // relative to its own parent.
    const QRect tabs(page->tabs()->mapTo(page, QPoint()), page->tabs()->size());
    const QRect shown(bar->mapTo(page, QPoint()), bar->size());
    // QRect::bottom() is the last row inside the rectangle: tabs with top 100 and height 500 end
    // at row 599, so the bar may start at 600. By the same count a page 800 high ends at row 799.
    EXPECT_GE(shown.top(), tabs.bottom() + 1) << "the bar is under the tabs";
    EXPECT_EQ(shown.bottom(), page->height() - 1) << "and ends the page";
}

// The follow pill shows its whole label inside the window.
void creatorE2eExpectFollowWhole(QWidget *window, QAbstractButton *follow)
{
    ASSERT_TRUE(follow);
    const QRect shown(follow->mapTo(window, QPoint()), follow->size());
    EXPECT_GE(shown.left(), 0);
    EXPECT_LE(shown.right(), window->width() - 1) << "the pill ends inside the window";
    // text() returns the full label even when it is painted cut off, so the width is measured
    // against the font instead.
    EXPECT_GE(follow->width(), QFontMetrics(follow->font()).horizontalAdvance(follow->text())) << "its label fits";
}

TEST(CreatorPageEndToEndTest, ASignedInUserOpensACreatorThroughTheRouter)
{
    // Locals are destroyed in reverse order, so the server and the directory, declared first,
    // outlive the stores and the window that use them.
    testsupport::FakeApiServer server;
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // Has to come before AppEntry::start, so that the application's requests go to the loopback
    // server from the first one on.
    AppConfig::overrideCurrent(testsupport::loopbackConfig(server));
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/legal-updates"), FakeResponse::envelope(Json { { "updates", Json::array() } }));
    server.on(QStringLiteral("POST"), QStringLiteral("/api/v2/me/legal-consents"), FakeResponse::envelope(Json { { "accepted", true } }));
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FakeResponse::envelope(creatorE2eUser()));
    server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/sessions"),
        FakeResponse::envelope(Json { { "access_token", "access-e2e-1" }, { "refresh_token", "refresh-e2e-1" },
            { "next_step", "entry_home" }, { "user", creatorE2eUser() } }));
    // Two ids are in play: 9 is the creator, 77 the user behind it. Posts and follow are addressed
    // by 9, membership appearance and profile by 77, and the post's author is 77 as well.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9"),
        FakeResponse::envelope(Json { { "id", 9 }, { "display_name", "阿岚" }, { "follower_count", 10 },
            { "user_id", 77 }, { "intro", "在老城区拍照片" }, { "comment_presentation", "v2" } }));
    // The creator's user wears a frame, a theme and the badge.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/users/77/membership-appearance/v2"),
        FakeResponse::envelope(Json { { "evaluated_at", "2024-05-01T08:00:00Z" }, { "valid_until", "2024-05-01T08:10:00Z" },
            { "frame_id", "member_frame_01" }, { "theme_id", "member_theme_01" }, { "badge_visible", true } }));
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9/posts"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 11 }, { "content", "老城区" },
            { "author", Json { { "id", 77 }, { "nickname", "阿岚" } } } } }) },
            { "comment_presentation", "v2" } }));
    // The creator's user is no friend yet: the page offers the add-friend bar.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/users/77/profile"),
        FakeResponse::envelope(Json { { "id", 77 }, { "nickname", "阿岚" }, { "creator_id", 9 }, { "public_user_code", "77001" }, { "relationship", Json { { "state", "none" } } },
            { "direct_chat", Json::object() }, { "recent_posts", Json { { "items", Json::array() } } },
            { "comment_presentation", "v2" } }));
    // The candidate carries the same code, 77001, as the profile reply above, and the friends list
    // below is empty, so the replies agree that user 77 can be found but is no friend.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/friend_candidates"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 77 }, { "public_user_code", "77001" } } }) } }));
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/friends"),
        FakeResponse::envelope(Json { { "items", Json::array() }, { "next_cursor", nullptr } }));
    server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/9"),
        FakeResponse::envelope(Json { { "is_following", true }, { "changed", true } }));

    // The file does not exist yet in the fresh directory, and the secure store is empty too, so
    // the application goes through consent, intro and login.
    const QString path = directory.filePath(QStringLiteral("preferences.json"));
    StartupDependencies dependencies = StartupDependencies::overStores(
        [path] { return std::shared_ptr<PreferencesStore>(JsonFilePreferencesStore::openOrReset(path)); },
        std::make_shared<InMemorySecureStore>());
    std::unique_ptr<QWidget> window = AppEntry::start(std::move(dependencies));
    window->resize(1000, 800);
    window->show();

    creatorE2eWait([&] { return creatorE2eButton(window.get(), QStringLiteral("同意并继续")); });
    creatorE2eClick(creatorE2eButton(window.get(), QStringLiteral("同意并继续")));
    creatorE2eWait([&] { return creatorE2eShown<IntroGuidePage>(window.get()); });
    auto *intro = creatorE2eShown<IntroGuidePage>(window.get());
    // Every page but the last has a next button numbered by its index; with four pages the loop
    // would press next-0 to next-2, and the last page has the enter button. Waiting for
    // currentPage keeps a click from landing before the guide has moved on.
    for (int page = 0; page < IntroGuidePage::kPageCount - 1; ++page) {
        creatorE2eWait([&] { return creatorE2eNamed(intro, QStringLiteral("intro-guide-next-%1").arg(page)); });
        creatorE2eClick(creatorE2eNamed(intro, QStringLiteral("intro-guide-next-%1").arg(page)));
        creatorE2eWait([&] { return intro->currentPage() == page + 1; });
    }
    creatorE2eWait([&] { return creatorE2eNamed(intro, QStringLiteral("intro-guide-enter")); });
    creatorE2eClick(creatorE2eNamed(intro, QStringLiteral("intro-guide-enter")));
    creatorE2eWait([&] { return creatorE2eShown<LoginPage>(window.get()); });
    LoginPage *login = creatorE2eShown<LoginPage>(window.get());
    QTest::keyClicks(login->phoneField()->lineEdit(), QStringLiteral("13800138000"));
    QTest::keyClicks(login->credentialField()->lineEdit(), QStringLiteral("Secret123"));
    creatorE2eClick(login->agreement()->toggle());
    creatorE2eClick(creatorE2eButton(login, QStringLiteral("登录")));
    // findChild also finds hidden widgets, so this waits until the login page is gone, not just
    // covered. The scope has to be on screen because its container is read next without a null
    // check.
    creatorE2eWait([&] { return window->findChild<LoginPage *>() == nullptr && creatorE2eShown<AppProviderScope>(window.get()); });

    // A creator link anywhere in the app goes through the router; the page registered there answers.
    ProviderContainer &container = creatorE2eShown<AppProviderScope>(window.get())->container();
    // Read from the application's own container, so this is the router that the shell on screen
    // follows.
    const std::shared_ptr<AppRouter> router = container.read(routerRefProvider);
    router->go(QStringLiteral("/creators/9?chat_user_id=abc"));
    creatorE2eWait([&] { return creatorE2eShown<CreatorProfileHeader>(window.get()); });
    auto *page = qobject_cast<CreatorDetailPage *>(router->currentPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->state()->args().creatorId, 9);
    EXPECT_FALSE(page->state()->args().chatUserId) << "a chat user id that is not a number is ignored";
    auto *name = page->header()->findChild<QLabel *>(QStringLiteral("creator-profile-name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("阿岚"));

    creatorE2eClick(creatorE2eButton(page->header(), QStringLiteral("关注")));
    EXPECT_TRUE(creatorE2eButton(page->header(), QStringLiteral("已关注"))) << "shown at once";
    // The request count is final only once the submission has ended. The label is then checked
    // again, since the server's answer could still have changed it.
    creatorE2eWait([&] { return !page->state()->viewModel()->state().value().followSubmitting; });
    EXPECT_EQ(server.requestCount(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/9")), 1);
    EXPECT_TRUE(creatorE2eButton(page->header(), QStringLiteral("已关注")));

    // The appearance comes from a request of its own, after the header is already shown. Frame,
    // theme and badge arrive in one reply, so waiting for the frame covers all three.
    creatorE2eWait([&] { return page->header()->avatarDecoration()->frameId().has_value(); });
    EXPECT_EQ(page->header()->avatarDecoration()->userId(), 77);
    EXPECT_EQ(page->header()->avatarDecoration()->frameId(), QStringLiteral("member_frame_01"));
    EXPECT_EQ(page->header()->surface()->themeId(), QStringLiteral("member_theme_01"));
    EXPECT_TRUE(page->header()->badge()->isShown());
    // The creator's user is found by its code and is no friend yet.
    creatorE2eWait([&] { return creatorE2eButton(page, QStringLiteral("添加好友")); });
    creatorE2eExpectBarAtTheBottom(page);
    const QString shots = qEnvironmentVariable("MAROVANE_SHOTS_DIR");
    for (const QSize size : { QSize(1440, 900), QSize(440, 800) }) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        // The header spans the window, so its width shows when the new layout is in place;
        // measuring earlier would read the old geometry.
        creatorE2eWait([&] { return page->header()->width() == size.width(); });
        creatorE2eExpectFollowWhole(window.get(), creatorE2eButton(page->header(), QStringLiteral("已关注")));
        if (!shots.isEmpty()) {
            // Lets pictures and decorations arrive before the grab.
            testsupport::runUntilSettled();
            window->grab().save(shots + QStringLiteral("/creator-app-%1.png").arg(size.width()));
        }
    }

    // Back leaves the creator for the home tab.
    creatorE2eClick(creatorE2eNamed(page->header(), QStringLiteral("creator-profile-back")));
    creatorE2eWait([&] { return qobject_cast<HomePage *>(router->currentPage()) != nullptr; });

    // A second visit finds the creator known at once, and the bar in the same place as on the first.
    router->go(QStringLiteral("/creators/9?chat_user_id=abc"));
    creatorE2eWait([&] { return qobject_cast<CreatorDetailPage *>(router->currentPage()) != nullptr; });
    // The page is fetched again because the pointer from the first visit may no longer be valid
    // after leaving it.
    page = qobject_cast<CreatorDetailPage *>(router->currentPage());
    creatorE2eWait([&] { return page->header()->isVisible() && creatorE2eButton(page, QStringLiteral("添加好友")); });
    // The first visit ended at 440, so starting there checks the new page at the size it was built
    // in, before it is widened.
    for (const QSize size : { QSize(440, 800), QSize(1440, 900) }) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        creatorE2eWait([&] { return page->header()->width() == size.width(); });
        creatorE2eExpectBarAtTheBottom(page);
        // The canned creator reply has no follow flag, so this label has to come from the follow
        // made on the first visit.
        creatorE2eExpectFollowWhole(window.get(), creatorE2eButton(page->header(), QStringLiteral("已关注")));
        if (!shots.isEmpty()) {
            testsupport::runUntilSettled();
            window->grab().save(shots + QStringLiteral("/creator-app-second-visit-%1.png").arg(size.width()));
        }
    }
    creatorE2eClick(creatorE2eNamed(page->header(), QStringLiteral("creator-profile-back")));
    creatorE2eWait([&] { return qobject_cast<HomePage *>(router->currentPage()) != nullptr; });
    // The window goes while the server still exists, and the event loop then runs whatever the
    // teardown left queued.
    window.reset();
    testsupport::runUntilSettled();
}

} // namespace
