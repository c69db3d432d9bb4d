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
#include "viewmodels/home/home_page_state.h"
#include "platform/storage/in_memory_secure_store.h"
#include "platform/storage/json_file_preferences_store.h"
#include "platform/storage/time_limited_secure_store.h"
#include "utils/clock.h"

#include "api/client/network_client_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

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

constexpr auto kStep = 15s;
const QString kPhone = QStringLiteral("13800138000");
const QString kPassword = QStringLiteral("Secret123");
const QString kSessionsPath = QStringLiteral("/api/v1/auth/sessions");
const QString kConsentsPath = QStringLiteral("/api/v2/me/legal-consents");
const QByteArray kBearer = QByteArrayLiteral("Bearer access-e2e-1");

Json userJson()
{
    return Json { { "id", "42" }, { "status", "normal" }, { "nickname", "小鹿" }, { "profile_version", 1 } };
}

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

// The widget of that type the user sees now, or null.
template<typename W>
W *shown(QWidget *root)
{
    for (W *widget : root->findChildren<W *>()) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

QAbstractButton *shownButton(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->text() == text)
            return button;
    }
    return nullptr;
}

QAbstractButton *shownButtonNamed(QWidget *root, const QString &name)
{
    auto *button = root->findChild<QAbstractButton *>(name);
    return button && button->isVisible() ? button : nullptr;
}

void click(QAbstractButton *button)
{
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

class HomeEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        AppConfig::overrideCurrent(testsupport::loopbackConfig(server));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/legal-updates"),
            FakeResponse::envelope(Json { { "updates", Json::array() } }));
        server.on(QStringLiteral("POST"), kConsentsPath,
            FakeResponse::envelope(Json { { "accepted", true } }));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FakeResponse::envelope(userJson()));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/home"), FakeResponse::envelope(homeData()));
        server.on(QStringLiteral("POST"), kSessionsPath,
            FakeResponse::envelope(Json { { "access_token", "access-e2e-1" }, { "refresh_token", "refresh-e2e-1" },
                { "next_step", "entry_home" }, { "user", userJson() } }));
    }

    void TearDown() override { stop(); }

    // Starts the application as its entry point does, over the stores of this test.
    void start(std::shared_ptr<SecureStore> secureStore = nullptr, Clock *clock = nullptr)
    {
        const QString path = directory.filePath(QStringLiteral("preferences.json"));
        StartupDependencies dependencies = StartupDependencies::overStores(
            [path] { return std::shared_ptr<PreferencesStore>(JsonFilePreferencesStore::openOrReset(path)); },
            secureStore ? std::move(secureStore) : secure);
        if (clock)
            dependencies.clock = clock;
        window = AppEntry::start(std::move(dependencies));
    }

    void acceptConsent()
    {
        waitFor([&] { return shownButton(window.get(), QStringLiteral("同意并继续")); });
        click(shownButton(window.get(), QStringLiteral("同意并继续")));
    }

    // From the consent gate through the intro guide to the login page.
    // Pages through the shown intro guide with its buttons and enters the app.
    void walkThroughIntro()
    {
        auto *intro = shown<IntroGuidePage>(window.get());
        for (int page = 0; page < IntroGuidePage::kPageCount - 1; ++page) {
            SCOPED_TRACE(page);
            waitFor([&] { return shownButtonNamed(intro, QStringLiteral("intro-guide-next-%1").arg(page)); });
            click(shownButtonNamed(intro, QStringLiteral("intro-guide-next-%1").arg(page)));
            waitFor([&] { return intro->currentPage() == page + 1; });
        }
        waitFor([&] { return shownButtonNamed(intro, QStringLiteral("intro-guide-enter")); });
        click(shownButtonNamed(intro, QStringLiteral("intro-guide-enter")));
    }

    LoginPage *reachLogin()
    {
        acceptConsent();
        waitFor([&] { return shown<IntroGuidePage>(window.get()); });
        walkThroughIntro();
        waitFor([&] { return shown<LoginPage>(window.get()); });
        return shown<LoginPage>(window.get());
    }

    void stop()
    {
        window.reset();
        testsupport::drainEvents(20ms);
    }

    [[nodiscard]] QByteArray preferencesText() const
    {
        QFile file(directory.filePath(QStringLiteral("preferences.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void waitFor(const std::function<bool()> &condition) const { testsupport::runUntil(condition, kStep); }

    [[nodiscard]] QList<RecordedRequest> requestsTo(const QString &method, const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : server.requests()) {
            if (request.method == method && request.path == path)
                found << request;
        }
        return found;
    }

    // The home tab of the main shell is what the window shows.
    [[nodiscard]] bool showsHome() const
    {
        MainShell *shell = shown<MainShell>(window.get());
        return shell && shell->currentBranchIndex() == 0 && shell->location() == QStringLiteral("/home");
    }

    testsupport::FakeApiServer server;
    QTemporaryDir directory;
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<SessionStartupGate> window;
};

TEST_F(HomeEndToEndTest, SigningInShowsTheHomeTabAndTheNextStartDrawsItFromTheCacheAtOnce)
{
    start();
    LoginPage *login = reachLogin();
    ASSERT_TRUE(login);
    QTest::keyClicks(login->phoneField()->lineEdit(), kPhone);
    QTest::keyClicks(login->credentialField()->lineEdit(), kPassword);
    click(login->agreement()->toggle());
    click(shownButton(login, QStringLiteral("登录")));
    waitFor([&] { return showsHome(); });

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
        testsupport::drainEvents(300ms);
        window->grab().save(QDir(shots).filePath(QStringLiteral("homepage-default.png")));
        window->resize(1440, 900);
        testsupport::drainEvents(300ms);
        window->grab().save(QDir(shots).filePath(QStringLiteral("homepage-1440.png")));
    }
}

} // namespace
