// The notification settings in the real app against the local platform: the main screen with its category
// summaries, the quiet-hours sheet and its save, the help page, switches on each category screen, and a switch
// whose save cannot reach the server rolling back.
#include "e2e/platform/mine_journey.h"

#include "components/mine/mine_compact_switch.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_setting_switch_row.h"
#include "components/mine/mine_value_label.h"
#include "components/legal/privacy_consent_content.h"
#include "components/mine/feedback_diagnostics_panel.h"
#include "pages/legal/remote_legal_update_page.h"
#include "pages/mine/feedback_upload_tile.h"
#include "pages/mine/help_feedback_page.h"
#include "pages/mine/notification_settings_help_page.h"
#include "pages/mine/notification_settings_page.h"
#include "pages/mine/quiet_hours_sheet.h"
#include "support/reached.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMouseEvent>

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::reached;

class MineNotificationsPlatformJourneyTest : public MineJourneyTest {
protected:
    MineNotificationsPlatformJourneyTest()
    {
        // A page that slides in is drawn only once it sits at the window's left edge.
        beforeEachShot = [this](QSize) {
            EXPECT_TRUE(reached([&] {
                QWidget *page = router()->currentPage();
                return page && page->mapTo(window.get(), QPoint(0, 0)).x() == 0;
            }, 30s));
        };
    }

    // The shown widget of that name on the page on screen (rows drawn before linger until they are deleted).
    template<typename W> W *named(const QString &name) const
    {
        QWidget *page = router()->currentPage();
        if (!page)
            return nullptr;
        for (W *widget : page->findChildren<W *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    static void tap(QWidget *widget, std::optional<QPoint> at = std::nullopt)
    {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.value_or(widget->rect().center()));
    }

    // A click on the page's widget of that name once the window has nothing left to do: a page that was just
    // popped takes no click while it slides back in, and rows drawn anew replace the ones found before.
    template<typename W> void tapNamed(const QString &name)
    {
        testsupport::runUntilSettled(30s);
        tap(named<W>(name));
    }

    // The shown value of a row of the page on screen, once it no longer loads.
    QString rowValue(const QString &key) const
    {
        auto *row = named<MineSettingRow>(key);
        return row && row->valueLabel() ? row->valueLabel()->fullText() : QString();
    }

    MineSettingSwitchRow *switchRow(const QString &key) const { return named<MineSettingSwitchRow>(key); }

    // Flips a usable switch of the page on screen, as a click on it does.
    void flip(const QString &key)
    {
        ASSERT_TRUE(reached([&] { return switchRow(key) && switchRow(key)->isToggleEnabled(); }, 30s))
            << key.toStdString();
        testsupport::runUntilSettled(30s);
        ASSERT_TRUE(switchRow(key));
        tap(switchRow(key)->toggleSwitch());
    }

    // From home through "我的", "设置" and "通知与推送", until the three categories are summarised.
    NotificationSettingsPage *openSettings()
    {
        openMineTab();
        screenshot(QStringLiteral("mine-tab"));
        tapUntilPage<MineSettingsPage>(QStringLiteral("mine-settings-entry"));
        screenshot(QStringLiteral("mine-settings"));
        tapUntilPage<NotificationSettingsPage>(QStringLiteral("mine-settings-notifications"));
        EXPECT_TRUE(reached([&] { return currentPage<NotificationSettingsPage>() != nullptr; }, 30s))
            << "settings page";
        EXPECT_TRUE(reached([&] {
            for (const char *name : { "chat", "interaction", "system" }) {
                if (rowValue(QStringLiteral("notification-category-") + QLatin1String(name)) != QStringLiteral("全部开启"))
                    return false;
            }
            return true;
        }, 30s)) << "summaries: " << rowValue(QStringLiteral("notification-category-chat")).toStdString() << " "
            << rowValue(QStringLiteral("notification-category-interaction")).toStdString() << " "
            << rowValue(QStringLiteral("notification-category-system")).toStdString();
        return currentPage<NotificationSettingsPage>();
    }
};

TEST_F(MineNotificationsPlatformJourneyTest, QuietHoursAreSavedAndTheHelpPageOpens)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    NotificationSettingsPage *page = openSettings();
    ASSERT_TRUE(page);
    EXPECT_EQ(rowValue(QStringLiteral("notification-quiet-hours-row")), QStringLiteral("未开启"));
    screenshot(QStringLiteral("notification-settings"));

    tapNamed<MineSettingRow>(QStringLiteral("notification-quiet-hours-row"));
    QuietHoursSheet *sheet = nullptr;
    ASSERT_TRUE(reached([&] { return (sheet = shown<QuietHoursSheet>(window.get())) != nullptr; }, 30s)) << "sheet";
    EXPECT_FALSE(sheet->modeTile(PushQuietMode::Disabled)) << "quiet hours are off: nothing to switch off";
    EXPECT_EQ(sheet->mode(), PushQuietMode::AllDay);
    tap(sheet->modeTile(PushQuietMode::Scheduled));
    EXPECT_TRUE(sheet->timeButton(true)->isVisible());
    EXPECT_EQ(sheet->timeButton(true)->text(), QStringLiteral("开始 23:00"));
    screenshot(QStringLiteral("notification-quiet-hours-sheet"));
    click(sheet->confirmButton());
    ASSERT_TRUE(reached([&] { return toastText() == QStringLiteral("免打扰时段已保存"); }, 30s)) << toastText().toStdString();
    waitFor([&] { return rowValue(QStringLiteral("notification-quiet-hours-row")) == QStringLiteral("每天 23:00–08:00"); });

    testsupport::runUntilSettled(30s);
    tapUntilPage<NotificationSettingsHelpPage>(QStringLiteral("notification-help-entry"));
    screenshot(QStringLiteral("notification-help"));
    goBack();
    waitFor([&] { return currentPage<NotificationSettingsPage>() == page; });
}

TEST_F(MineNotificationsPlatformJourneyTest, CategorySwitchesSaveAndOneThatCannotReachTheServerRollsBack)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    ASSERT_TRUE(openSettings());

    testsupport::runUntilSettled(30s);
    tapUntilAt(QStringLiteral("notification-category-chat"), QStringLiteral("/mine/notifications/chat"));
    ASSERT_TRUE(reached([&] { return currentPage<NotificationSettingsPage>() && switchRow(QStringLiteral("notification-group-message-switch")); }, 30s))
        << "step 1";
    flip(QStringLiteral("notification-group-message-switch"));
    ASSERT_TRUE(reached([&] {
        MineSettingSwitchRow *row = switchRow(QStringLiteral("notification-group-message-switch"));
        return row && !row->value() && row->isToggleEnabled();
    }, 30s)) << "step 2";
    screenshot(QStringLiteral("notification-chat"));
    goBack();
    ASSERT_TRUE(reached([&] { return rowValue(QStringLiteral("notification-category-chat")) == QStringLiteral("部分开启"); }, 30s))
        << "step 3";

    testsupport::runUntilSettled(30s);
    tapUntilAt(QStringLiteral("notification-category-system"), QStringLiteral("/mine/notifications/system"));
    ASSERT_TRUE(reached([&] { return switchRow(QStringLiteral("notification-moderation-result-switch")) != nullptr; }, 30s))
        << "step 4";
    flip(QStringLiteral("notification-moderation-result-switch"));
    ASSERT_TRUE(reached([&] {
        MineSettingSwitchRow *row = switchRow(QStringLiteral("notification-moderation-result-switch"));
        return row && !row->value() && !row->showsSpinner();
    }, 30s)) << "step 5";
    screenshot(QStringLiteral("notification-system"));
    goBack();

    testsupport::runUntilSettled(30s);
    tapUntilAt(QStringLiteral("notification-category-interaction"), QStringLiteral("/mine/notifications/interaction"));
    ASSERT_TRUE(reached([&] { return switchRow(QStringLiteral("notification-community-update-switch")) != nullptr; }, 30s))
        << "step 6";
    screenshot(QStringLiteral("notification-interaction"));
    // The server goes away: the save fails, the switch comes back on and the failure is told.
    platform.kill();
    flip(QStringLiteral("notification-community-update-switch"));
    ASSERT_TRUE(reached([&] { return toastText() == QStringLiteral("网络连接失败，请检查网络设置"); }, 30s))
        << toastText().toStdString();
    ASSERT_TRUE(reached([&] {
        MineSettingSwitchRow *row = switchRow(QStringLiteral("notification-community-update-switch"));
        return row && row->value() && !row->showsSpinner();
    }, 30s)) << "step 7";
}

// Help and feedback: a description, a screenshot chosen from a file and the diagnostics the user ticked go out as
// one ticket, and the form is empty again.
TEST_F(MineNotificationsPlatformJourneyTest, FeedbackWithAScreenshotAndDiagnosticsIsSent)
{
    const QString picture = writePicture(QStringLiteral("screen.png"), QColor(0x1e, 0x5e, 0x44));
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    openFromSettings<HelpFeedbackPage>(QStringLiteral("mine-settings-help"));
    ASSERT_TRUE(reached([&] { return currentPage<HelpFeedbackPage>() != nullptr; }, 30s)) << "step 8";
    HelpFeedbackPage *page = currentPage<HelpFeedbackPage>();
    ASSERT_TRUE(reached([&] { return page->diagnostics().has_value(); }, 30s)) << "step 9";

    commitWithInputMethod(page->descriptionField(), QStringLiteral("消息列表在切换账号后偶尔没有刷新，希望能修复。"));
    tap(page->uploadTile());
    chooseFiles({ picture });
    ASSERT_TRUE(reached([&] { return page->evidence().size() == 1; }, 30s)) << "step 10";
    EXPECT_EQ(page->evidence().first().fileName, QStringLiteral("screen.png")) << "the name, never the folder";
    // Attaching diagnostics asks for the diagnostics terms first.
    QCheckBox *include = page->diagnosticsPanel()->includeBox();
    tap(include, QPoint(include->height() / 2, include->height() / 2));
    RemoteLegalUpdatePage *terms = nullptr;
    ASSERT_TRUE(reached([&] { return (terms = shown<RemoteLegalUpdatePage>(window.get())) != nullptr || page->includeDiagnostics(); }, 30s))
        << "terms";
    if (terms)
    click(terms->content()->acceptButton());
    ASSERT_TRUE(reached([&] { return page->includeDiagnostics(); }, 30s)) << "step 11";
    screenshot(QStringLiteral("help-feedback"));

    click(page->submitButton());
    ASSERT_TRUE(reached([&] { return toastText().startsWith(QStringLiteral("反馈已提交，工单编号：")); }, 30s)) << "step 12";
    EXPECT_TRUE(page->descriptionField()->toPlainText().isEmpty());
    EXPECT_TRUE(page->evidence().isEmpty());
}

} // namespace
} // namespace e2e
