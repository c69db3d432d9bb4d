#pragma once

// The application from its entry point, offscreen: only the stores (a preferences file in a temporary directory,
// an in-memory secure store) and what it talks to are replaced. The tests see what a user sees: they click and
// type into the widgets on screen.
#include "components/auth/auth_agreement.h"
#include "components/auth/auth_line_field.h"
#include "components/startup/session_startup_gate.h"
#include "config/app_config.h"
#include "main/app_entry.h"
#include "main/startup_loaders.h"
#include "pages/auth/intro_guide_page.h"
#include "pages/auth/login_page.h"
#include "pages/shell/main_shell.h"
#include "platform/storage/in_memory_secure_store.h"
#include "platform/storage/json_file_preferences_store.h"
#include "utils/clock.h"

#include "api/client/network_client_fixture.h"
#include "support/run_task.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace e2e {

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

inline constexpr auto kStep = 15s;
inline const QString kPhone = QStringLiteral("13800138000");
inline const QString kPassword = QStringLiteral("Secret123");
inline const QString kSessionsPath = QStringLiteral("/api/v1/auth/sessions");
inline const QString kConsentsPath = QStringLiteral("/api/v2/me/legal-consents");
inline const QByteArray kBearer = QByteArrayLiteral("Bearer access-e2e-1");

inline Json userJson()
{
    return Json { { "id", "42" }, { "status", "normal" }, { "nickname", "小鹿" }, { "profile_version", 1 } };
}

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

inline QAbstractButton *shownButton(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->text() == text)
            return button;
    }
    return nullptr;
}

// A closed menu or dialog is deleted only when the event loop gets back to it, and a test turning the loop by hand
// may still hold it, hidden, beside the one on screen: the shown one is the one.
inline QAbstractButton *shownButtonNamed(QWidget *root, const QString &name)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>(name)) {
        if (button->isVisible())
            return button;
    }
    return nullptr;
}

inline void click(QAbstractButton *button)
{
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// The application from its entry point, driven through its widgets: start, consent, the intro guide, sign-in, the
// tabs. What it talks to is the subclass's: the scripted fake API (AppJourneyTest) or the local platform
// (PlatformJourneyTest).
class AppJourneyDriver : public testing::Test {
protected:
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
        dependencies.overrides = appOverrides;
        window = AppEntry::start(std::move(dependencies));
    }

    void acceptConsent()
    {
        waitFor([&] { return shownButton(window.get(), QStringLiteral("同意并继续")); });
        click(shownButton(window.get(), QStringLiteral("同意并继续")));
    }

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

    // From the first start through consent and the intro guide to the login page.
    LoginPage *reachLogin()
    {
        acceptConsent();
        waitFor([&] { return shown<IntroGuidePage>(window.get()); });
        walkThroughIntro();
        waitFor([&] { return shown<LoginPage>(window.get()); });
        return shown<LoginPage>(window.get());
    }

    // From the first start through consent, the intro guide and the password sign-in to the home tab.
    void signInToHome(const QString &phone = kPhone, const QString &password = kPassword)
    {
        LoginPage *login = reachLogin();
        ASSERT_TRUE(login);
        QTest::keyClicks(login->phoneField()->lineEdit(), phone);
        QTest::keyClicks(login->credentialField()->lineEdit(), password);
        click(login->agreement()->toggle());
        click(shownButton(login, QStringLiteral("登录")));
        waitFor([&] { return showsHome(); });
    }

    // A tap on a tab of the shell's tab bar ("首页", "社区", "消息", ...).
    void openPrimaryTab(const QString &label)
    {
        MainShell *shell = shown<MainShell>(window.get());
        ASSERT_TRUE(shell);
        auto *tabBar = shell->findChild<QWidget *>(QStringLiteral("mainTabBar"));
        ASSERT_TRUE(tabBar);
        click(shownButton(tabBar, label));
    }

    void stop()
    {
        window.reset();
        testsupport::runUntilSettled();
    }

    [[nodiscard]] QByteArray preferencesText() const
    {
        QFile file(directory.filePath(QStringLiteral("preferences.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void waitFor(const std::function<bool()> &condition) const { testsupport::runUntil(condition, kStep); }

    // The home tab of the main shell is what the window shows.
    [[nodiscard]] bool showsHome() const
    {
        MainShell *shell = shown<MainShell>(window.get());
        return shell && shell->currentBranchIndex() == 0 && shell->location() == QStringLiteral("/home");
    }

    QTemporaryDir directory;
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    // Laid over the application container's own overrides by start() (shorter timings).
    std::vector<ProviderOverride> appOverrides;
    std::unique_ptr<QWidget> window;
};

class AppJourneyTest : public AppJourneyDriver {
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
        server.on(QStringLiteral("POST"), kSessionsPath,
            FakeResponse::envelope(Json { { "access_token", "access-e2e-1" }, { "refresh_token", "refresh-e2e-1" },
                { "next_step", "entry_home" }, { "user", userJson() } }));
    }

    [[nodiscard]] QList<RecordedRequest> requestsTo(const QString &method, const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : server.requests()) {
            if (request.method == method && request.path == path)
                found << request;
        }
        return found;
    }

    testsupport::FakeApiServer server;
};

} // namespace e2e
