// The diagnostics report of the real application: five quick taps on the login page's wordmark turn the environment
// badge on, and a tap on the badge opens the report, which names the build's version and build number.
#include "components/common/marovane_wordmark.h"
#include "components/diagnostics/environment_badge.h"
#include "config/app_config.h"

#include "e2e/app_journey_test.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {

using namespace e2e;

// The journey sets a known version and build number, reaches the login page, reveals the badge and
// reads the report line by line before closing it. The configuration has to be replaced before the
// application starts.
class DiagnosticsJourneyTest : public AppJourneyTest {
};

TEST_F(DiagnosticsJourneyTest, TheReportOpenedFromTheBadgeNamesTheVersionAndTheBuildNumber)
{
    // Copying the current configuration keeps its other values; only the two the report prints
    // change.
    AppConfig config = AppConfig::current();
    config.version = QStringLiteral("2.4.1");
    config.buildNumber = QStringLiteral("318");
    AppConfig::overrideCurrent(config);
    start();
    LoginPage *login = reachLogin();
    ASSERT_TRUE(login);
    EXPECT_FALSE(shown<EnvironmentBadge>(window.get()));

    auto *wordmark = shown<MarovaneWordmark>(login);
    ASSERT_TRUE(wordmark);
    for (int tap = 0; tap < 5; ++tap)
        QTest::mouseClick(wordmark, Qt::LeftButton, Qt::NoModifier, wordmark->rect().center());
    waitFor([&] { return shown<EnvironmentBadge>(window.get()); });

    EnvironmentBadge *badge = shown<EnvironmentBadge>(window.get());
    QTest::mouseClick(badge, Qt::LeftButton, Qt::NoModifier, badge->rect().center());
    // A QPointer turns null when its label is destroyed, so the last wait accepts a report that is
    // deleted as well as one that is hidden.
    QPointer<QLabel> report;
    waitFor([&] {
        // The report may live in a window other than the application's, so all top-level widgets
        // are searched, and the label counts only once its text holds the version line.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *text = top->findChild<QLabel *>(QStringLiteral("environment-diagnostic-text"));
            if (text && text->isVisible() && text->text().contains(QStringLiteral("版本：")))
                report = text;
        }
        return report != nullptr;
    });
    const QStringList lines = report->text().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("版本：2.4.1 (318)"))) << report->text().toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("环境：生产"))) << report->text().toStdString();
    auto *close = report->window()->findChild<QAbstractButton *>(QStringLiteral("environment-diagnostic-close"));
    ASSERT_TRUE(close);
    click(close);
    waitFor([&] { return !report || !report->isVisible(); });
}

} // namespace
