// The application from its entry point, offscreen, against the loopback fake API: only the stores (a
// preferences file in a temporary directory, an in-memory secure store) and the API origin are replaced. The
// test sees what a user sees: it clicks and types into the widgets on screen.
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
#include "pages/discover/discover_page.h"
#include "pages/discover/discover_tab_body.h"
#include "components/discover/discover_post_list_model.h"
#include "pages/legal/privacy_consent_gate.h"
#include "pages/mine/help_feedback_page.h"
#include "pages/shell/main_shell.h"
#include "platform/storage/in_memory_secure_store.h"
#include "platform/storage/json_file_preferences_store.h"
#include "platform/storage/time_limited_secure_store.h"
#include "utils/clock.h"

#include "api/client/network_client_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "e2e/app_journey_test.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

using namespace e2e;

class AppEndToEndTest : public AppJourneyTest {
};

TEST_F(AppEndToEndTest, AFirstStartLeadsThroughConsentIntroAndSignInToHomeAndTheNextStartResumesThere)
{
    start();
    ASSERT_TRUE(window->isVisible());

    // The consent gate comes first; nothing of the application exists behind it yet.
    waitFor([&] { return shownButton(window.get(), QStringLiteral("同意并继续")); });
    EXPECT_TRUE(shown<PrivacyConsentGate>(window.get()));
    EXPECT_EQ(window->findChild<LoginPage *>(), nullptr);
    EXPECT_TRUE(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v2/legal-updates")).isEmpty());
    acceptConsent();

    // Behind it the remote legal host asks the server before the application loads; then the intro guide.
    waitFor([&] { return shown<IntroGuidePage>(window.get()); });
    EXPECT_EQ(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v2/legal-updates")).size(), 1);
    walkThroughIntro();

    // The finished guide hands over to the login page.
    waitFor([&] { return shown<LoginPage>(window.get()); });
    LoginPage *login = shown<LoginPage>(window.get());
    QTest::keyClicks(login->phoneField()->lineEdit(), kPhone);
    QTest::keyClicks(login->credentialField()->lineEdit(), kPassword);
    click(login->agreement()->toggle());
    ASSERT_TRUE(login->agreement()->agreed());
    click(shownButton(login, QStringLiteral("登录")));

    waitFor([&] { return showsHome(); });
    const QList<RecordedRequest> signIns = requestsTo(QStringLiteral("POST"), kSessionsPath);
    ASSERT_EQ(signIns.size(), 1);
    ASSERT_TRUE(signIns.front().json);
    const Json &body = *signIns.front().json;
    EXPECT_EQ(body.at("login_type"), "password");
    EXPECT_EQ(body.at("phone"), kPhone.toStdString());
    EXPECT_EQ(body.at("password"), kPassword.toStdString());
    EXPECT_FALSE(signIns.front().hasHeader("Authorization"));
    EXPECT_EQ(window->findChild<LoginPage *>(), nullptr);
    // The consent given at the gate reaches the account that signed in.
    waitFor([&] { return !requestsTo(QStringLiteral("POST"), kConsentsPath).isEmpty(); });
    const RecordedRequest upload = requestsTo(QStringLiteral("POST"), kConsentsPath).front();
    EXPECT_EQ(upload.header("Authorization"), kBearer);
    ASSERT_TRUE(upload.json);
    EXPECT_EQ(upload.json->at("accepted"), true);
    // Torn down only once the application noted the upload in its preferences file.
    waitFor([&] { return preferencesText().contains("legal_uploaded_"); });

    // A second start over the same stores: straight to home from the stored session.
    stop();
    server.clear();
    start();
    waitFor([&] { return showsHome(); });
    EXPECT_FALSE(shown<PrivacyConsentContent>(window.get()));
    EXPECT_FALSE(shownButton(window.get(), QStringLiteral("同意并继续")));
    EXPECT_EQ(window->findChild<IntroGuidePage *>(), nullptr);
    EXPECT_EQ(window->findChild<LoginPage *>(), nullptr);
    EXPECT_TRUE(requestsTo(QStringLiteral("POST"), kSessionsPath).isEmpty());
    // The stored session signs the application's requests; the proof was uploaded for this account already.
    waitFor([&] {
        return std::any_of(server.requests().cbegin(), server.requests().cend(),
            [](const RecordedRequest &request) { return request.header("Authorization") == kBearer; });
    });
    EXPECT_TRUE(requestsTo(QStringLiteral("POST"), kConsentsPath).isEmpty());
}

TEST_F(AppEndToEndTest, TheDiscoverTabOfTheShellShowsTheSquareFeed)
{
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/feeds/discovery"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 31 }, { "title", "山顶的云海" },
                                                   { "author", Json { { "id", 5 }, { "display_name", "小鹿" } } } } }) },
            { "has_more", false }, { "comment_presentation", "v2" } }));
    start();
    signInToHome();

    MainShell *shell = shown<MainShell>(window.get());
    auto *tabBar = shell->findChild<QWidget *>(QStringLiteral("mainTabBar"));
    ASSERT_TRUE(tabBar);
    click(shownButton(tabBar, QStringLiteral("社区")));
    waitFor([&] { return shown<DiscoverPage>(window.get()) != nullptr; });
    EXPECT_EQ(shell->location(), QStringLiteral("/discover"));
    DiscoverPage *discover = shown<DiscoverPage>(window.get());
    waitFor([&] { return discover->body(0)->postModel()->rowCount() == 1; });
    EXPECT_EQ(discover->body(0)->postModel()->postAt(0)->title, QStringLiteral("山顶的云海"));
    // Pictures for a person to look at, only when asked for.
    if (const QString folder = qEnvironmentVariable("MAROVANE_SHOTS_DIR"); !folder.isEmpty()) {
        for (const auto &[size, name] : { std::pair { window->size(), "discover-app-default.png" },
                 std::pair { QSize(1440, 900), "discover-app-wide.png" } }) {
            window->resize(size);
            testsupport::runUntilSettled();
            window->grab().save(folder + QLatin1Char('/') + QLatin1String(name));
        }
    }
    EXPECT_EQ(requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/feeds/discovery")).front().header("Authorization"),
        kBearer);
}

TEST_F(AppEndToEndTest, AfterAFailedSignInFeedbackOpensForTheVisitorAndTheTypedFormSurvivesTheWayBack)
{
    server.on(QStringLiteral("POST"), kSessionsPath,
        FakeResponse::json(400, Json { { "code", 40004 }, { "message", "登录失败" }, { "trace_id", "trace-1" } }));
    start();
    LoginPage *login = reachLogin();
    ASSERT_TRUE(login);
    QTest::keyClicks(login->phoneField()->lineEdit(), kPhone);
    QTest::keyClicks(login->credentialField()->lineEdit(), kPassword);
    click(login->agreement()->toggle());
    click(shownButton(login, QStringLiteral("登录")));
    waitFor([&] { return login->feedbackLink()->isVisible(); });
    ASSERT_EQ(requestsTo(QStringLiteral("POST"), kSessionsPath).size(), 1);

    click(login->feedbackLink());
    waitFor([&] { return shown<HelpFeedbackPage>(window.get()); });
    EXPECT_FALSE(login->isVisible());
    EXPECT_EQ(window->findChildren<LoginPage *>().size(), 1) << "the login page is kept below, not rebuilt";

    click(shown<HelpFeedbackPage>(window.get())->scaffold()->backButton());
    waitFor([&] { return shown<LoginPage>(window.get()) == login; });
    EXPECT_EQ(window->findChild<HelpFeedbackPage *>(), nullptr);
    EXPECT_EQ(login->phoneField()->text(), kPhone);
    EXPECT_EQ(login->credentialField()->text(), kPassword);
    EXPECT_TRUE(login->agreement()->agreed());
    EXPECT_TRUE(login->feedbackLink()->isVisible());
}

TEST_F(AppEndToEndTest, ASecretServiceThatNeverAnswersEndsOnTheRetryScreenAndRetryGoesOn)
{
    // Every call waits an hour on the app's clock; past the store's time limit it counts as a store failure.
    testsupport::FakeClock clock;
    secure->setLatency(std::chrono::hours(1), &clock);
    start(std::make_shared<TimeLimitedSecureStore>(secure, 50ms, clock), &clock);
    acceptConsent();

    // The application gate's three tries each run into the limit; the limit and the gate's pauses pass on the fake
    // clock.
    const auto failedGate = [&]() -> SessionStartupGate * {
        for (SessionStartupGate *gate : window->findChildren<SessionStartupGate *>()) {
            if (gate->hasFailed())
                return gate;
        }
        return nullptr;
    };
    waitFor([&] {
        clock.advance(500ms);
        return failedGate() != nullptr;
    });
    EXPECT_EQ(failedGate()->failureMessage(), StartupLoaders::kApplicationFailure);
    EXPECT_FALSE(failedGate()->offersReset());
    EXPECT_TRUE(shown<QLabel>(failedGate()));
    EXPECT_EQ(window->findChild<IntroGuidePage *>(), nullptr);

    // Once the service answers again, "重试" carries on into the application.
    secure->setLatency(0ms);
    click(shownButton(failedGate(), QStringLiteral("重试")));
    waitFor([&] { return shown<IntroGuidePage>(window.get()); });
    // The calls still waiting out their hour end (their callers gave up on them long ago), then the app stops, both
    // while the clock they wait on is still there.
    clock.advance(std::chrono::hours(1));
    waitFor([&] { return secure->runningCount() == 0; });
    stop();
}

} // namespace
