/*
 * Drives the account pages behind the mine tab with simulated clicks and key presses, against a
 * local platform process: settings, about and licences, profile editing, account security, the
 * blocklist, the password change and the account's cancellation. The fixture adds waits that
 * report the calling line, and lookups that pass over hidden rows and finished sheets. Each test
 * starts the app, signs in with a sample account and walks from the mine tab to the pages it
 * needs. Pages, sheets and answers arrive asynchronously, so the order counts: a page has to be
 * current before its rows are tapped, and a sheet gone before the next one of its type is opened.
 */
#include "e2e/platform/mine_journey.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/mine/birthday_picker_sheet.h"
#include "components/mine/blocked_user_delegate.h"
#include "components/mine/china_region_picker_sheet.h"
#include "components/mine/mine_choice_sheet.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/profile_text_edit_sheet.h"
#include "pages/auth/login_page.h"
#include "pages/mine/about_page.h"
#include "pages/mine/account_security_page.h"
#include "pages/mine/add_blocked_user_page.h"
#include "pages/mine/blocked_users_page.h"
#include "pages/mine/cancel_account_sheet.h"
#include "pages/mine/change_password_page.h"
#include "pages/mine/edit_profile_page.h"
#include "pages/mine/login_device_management_page.h"
#include "pages/mine/mine_settings_page.h"
#include "pages/mine/open_source_licenses_page.h"
#include "stores/paging/paged_list_model.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/mine/blocked_users_view_model.h"
#include "viewmodels/mine/mine_view_model.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace e2e;
using namespace std::chrono_literals;

// waitFor and tapUntil hide the inherited functions of the same names, which are not virtual. The
// tests and the helpers below call these versions, while inherited helpers such as openMineTab,
// tapUntilPage and openFromSettings keep calling the base ones, with a pause of 3000 ms between
// taps.
class MineAccountJourneyTest : public MineJourneyTest {
protected:
    void SetUp() override
    {
        // Feeds the "last requests" part of a failure report: waitFor prints the last 1500
        // characters of the platform's output.
        platform.setRequestLog(true);
        // A page pushed a moment ago may still slide in.
        beforeEachShot = [this](QSize) {
            // At rest, a page has its left edge at the window's left edge and the window's full
            // width. One still at x = 120, say, keeps the wait going, so a picture is not taken
            // halfway through the slide.
            waitFor([&] {
                QWidget *page = router()->currentPage();
                return page && page->mapTo(window.get(), QPoint(0, 0)).x() == 0 && page->width() == window->width();
            });
        };
        MineJourneyTest::SetUp();
    }

    // The driver's wait, telling where the app stood when the condition was not reached.
    void waitFor(const std::function<bool()> &condition, int line = __builtin_LINE()) const
    {
        try {
            // A timeout is reported twice. The base wait takes its default line number here and so
            // names this line; the catch below adds the line of the caller. __builtin_LINE() as a
            // default argument is evaluated where the call stands, which is why helpers take a
            // line and hand it on.
            MineJourneyTest::waitFor(condition);
        } catch (...) {
            QWidget *page = window ? router()->currentPage() : nullptr;
            ADD_FAILURE() << "line " << line << " at " << router()->currentLocation().toStdString() << " on "
                          << (page ? page->metaObject()->className() : "no page") << ", toast: " << toastText().toStdString()
                          << "\nlast requests:\n"
                          << const_cast<testsupport::LocalPlatformProcess &>(platform).output().right(1500).toStdString();
            // Rethrown so that the test stops at the failed wait instead of going on with a page
            // or sheet that never came.
            throw;
        }
    }

    // The row of the page on screen with that key that shows now (a page drawn anew leaves its old rows hidden
    // until they are deleted).
    [[nodiscard]] MineSettingRow *shownRow(const QString &key) const
    {
        QWidget *page = router()->currentPage();
        if (!page)
            return nullptr;
        for (MineSettingRow *candidate : page->findChildren<MineSettingRow *>(key))
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }

    void waitForToast(const QString &text, int line = __builtin_LINE()) const
    {
        // The whole text has to match; a toast that merely contains it does not end the wait.
        waitFor([&] { return toastText() == text; }, line);
    }

    // Taps until the condition holds: a second push right after the first waits out the double-tap guard.
    void tapUntil(const QString &key, const std::function<bool()> &condition,
        int line = __builtin_LINE())
    {
        // Taps on every poll without a pause, so the condition should turn true as soon as the tap
        // has worked. For a page that means being current, not yet visible; waitForPage then waits
        // for the rest. Once another page is current, shownRow searches that page and no longer
        // finds the old row.
        waitFor([&] {
            if (condition())
                return true;
            if (MineSettingRow *target = shownRow(key))
                QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
            // Asked again right after the tap, so that a tap with an immediate effect is not
            // followed by another.
            return condition();
        }, line);
    }

    // The row of the page on screen with that key, once it shows.
    MineSettingRow *row(const QString &key, int line = __builtin_LINE())
    {
        MineSettingRow *found = nullptr;
        waitFor([&] { return (found = shownRow(key)) != nullptr; }, line);
        return found;
    }

    void tap(QWidget *widget) const
    {
        // ASSERT_TRUE returns from this helper only: a null widget records a failure and is not
        // clicked, but the calling test runs on.
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    template<typename W> W *waitForPage(int line = __builtin_LINE())
    {
        waitFor([&] { return currentPage<W>() && currentPage<W>()->isVisible(); }, line);
        return currentPage<W>();
    }

    // A sheet that is closing can still be visible, so finished ones are skipped. Without that,
    // opening the occupation choice could return the gender sheet, which has the same type.
    template<typename S> S *visibleSheet() const
    {
        for (S *sheet : window->findChildren<S *>())
            if (sheet->isVisible() && !sheet->isFinished())
                return sheet;
        return nullptr;
    }

    // Taps the row until its sheet is open: a modal right after another waits out the double-tap guard.
    template<typename S> S *openSheet(const QString &key, int line = __builtin_LINE())
    {
        tapUntil(key, [&] { return visibleSheet<S>() != nullptr; }, line);
        // Not null here: the wait ended with such a sheet open, and a wait that runs out throws
        // before this line.
        return visibleSheet<S>();
    }

    // For a sheet that is not opened by tapping a MineSettingRow, such as the one behind the
    // cancel-account button. It only waits and taps nothing.
    template<typename S> S *waitForSheet()
    {
        S *found = nullptr;
        waitFor([&] {
            found = nullptr;
            for (S *sheet : window->findChildren<S *>())
                if (sheet->isVisible() && !sheet->isFinished())
                    found = sheet;
            return found != nullptr;
        });
        return found;
    }

    template<typename S> void waitForSheetGone(int line = __builtin_LINE())
    {
        // A finished sheet counts as gone even while it is still on screen, by the same test that
        // visibleSheet uses.
        waitFor([&] { return visibleSheet<S>() == nullptr; }, line);
    }

    void confirmDialog(const QString &label)
    {
        // Searched in the whole window by its label, because the dialog need not be a child of the
        // current page.
        waitFor([&] { return shownButton(window.get(), label) != nullptr; });
        click(shownButton(window.get(), label));
    }

    // Reads the view model, not a label on the page. Until a profile has loaded this is an empty
    // string, so a wait for a name simply goes on.
    [[nodiscard]] QString shownNickname() const
    {
        const auto &profile = container().read(mineViewModelProvider);
        return profile.hasValue() ? profile.maybeValue()->nickname : QString();
    }
};

// Sheets change the rows of the edit page first; the save action comes at the end, and only after
// it is the nickname checked in the view model.
TEST_F(MineAccountJourneyTest, SettingsLeadToAboutAndTheLicencesAndTheProfileIsEditedAndSaved)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    openMineTab();
    tapUntilPage<MineSettingsPage>(QStringLiteral("mine-settings-entry"));
    waitForPage<MineSettingsPage>();
    screenshot(QStringLiteral("settings"));
    tapUntil(QStringLiteral("mine-settings-about"), [&] { return currentPage<AboutPage>() != nullptr; });
    AboutPage *about = waitForPage<AboutPage>();
    screenshot(QStringLiteral("about"));
    // Pinned to the literal version: a build that shows another one fails here.
    EXPECT_EQ(about->versionRow()->options().value, QStringLiteral("1.0.0"));
    tapUntil(QStringLiteral("about-licenses-row-background"), [&] { return currentPage<OpenSourceLicensesPage>() != nullptr; });
    waitForPage<OpenSourceLicensesPage>();
    waitFor([&] { return !router()->currentPage()->findChildren<QLabel *>().isEmpty(); });
    goBack();
    waitForPage<AboutPage>();
    goBack();
    waitForPage<MineSettingsPage>();
    // The edit entry is looked up on the current page only, so the journey has to be back on the
    // mine page before the next tap.
    goBack();
    waitForPage<MinePage>();

    tapUntilPage<EditProfilePage>(QStringLiteral("mine-edit-profile-entry"));
    EditProfilePage *edit = waitForPage<EditProfilePage>();
    // Editing starts only once the stored profile has loaded, recognised by its nickname.
    waitFor([&] { return shownNickname() == QStringLiteral("林小雨"); });
    screenshot(QStringLiteral("edit-profile"));
    auto *nickname = openSheet<ProfileTextEditSheet>(QStringLiteral("edit-profile-row-nickname"));
    // Emptied first, so that the committed text replaces the old name instead of joining it.
    nickname->lineField()->clear();
    commitWithInputMethod(nickname->lineField(), QStringLiteral("小雨同学"));
    click(nickname->confirmButton());
    waitForSheetGone<ProfileTextEditSheet>();
    // The row is looked up anew on each poll, since a redrawn page replaces its rows and a kept
    // pointer could lead to a hidden or deleted one.
    waitFor([&] { return row(QStringLiteral("edit-profile-row-nickname"))->options().value == QStringLiteral("小雨同学"); });

    auto *gender = openSheet<MineChoiceSheet>(QStringLiteral("edit-profile-row-gender"));
    screenshot(QStringLiteral("edit-profile-choice-sheet"));
    tap(gender->findChild<QWidget *>(QStringLiteral("profile-choice-unknown")));
    click(gender->confirmButton());
    waitForSheetGone<MineChoiceSheet>();
    waitFor([&] { return row(QStringLiteral("edit-profile-row-gender"))->options().value == QStringLiteral("不公开"); });

    auto *birthday = openSheet<BirthdayPickerSheet>(QStringLiteral("edit-profile-row-birthday"));
    // Read before confirming, while the sheet is certain to exist. The row shows the date in ISO
    // form, as in 2000-01-31.
    const QDate chosen = birthday->selection().date();
    click(birthday->confirmButton());
    waitForSheetGone<BirthdayPickerSheet>();
    waitFor([&] { return row(QStringLiteral("edit-profile-row-birthday"))->options().value == chosen.toString(Qt::ISODate); });

    auto *region = openSheet<ChinaRegionPickerSheet>(QStringLiteral("edit-profile-row-region"));
    click(region->confirmButton());
    waitForSheetGone<ChinaRegionPickerSheet>();

    auto *occupation = openSheet<MineChoiceSheet>(QStringLiteral("edit-profile-row-occupation"));
    tap(occupation->findChild<QWidget *>(QStringLiteral("profile-choice-designer")));
    click(occupation->confirmButton());
    waitForSheetGone<MineChoiceSheet>();
    waitFor([&] { return row(QStringLiteral("edit-profile-row-occupation"))->options().value == QStringLiteral("设计师"); });

    click(edit->saveAction());
    waitForToast(QStringLiteral("个人资料已更新"));
    // The page leaves by itself after a successful save, so there is no goBack here.
    waitFor([&] { return !currentPage<EditProfilePage>(); });
    EXPECT_EQ(shownNickname(), QStringLiteral("小雨同学"));
}

// The blocklist goes from one entry to none and back to one. Signing out comes last because it
// ends on the login page.
TEST_F(MineAccountJourneyTest, TheAccountSecurityPagesChangeVisibilityAndBlocksThenSignOut)
{
    start();
    signInToHome(QStringLiteral("13800000010"), kSamplePassword);
    openFromSettings<AccountSecurityPage>(QStringLiteral("mine-settings-security"));
    AccountSecurityPage *security = waitForPage<AccountSecurityPage>();
    waitFor([&] { return row(QStringLiteral("account-security-post-visibility"))->options().value == QStringLiteral("所有人"); });
    screenshot(QStringLiteral("account-security"));

    auto *visibility = openSheet<MineChoiceSheet>(QStringLiteral("account-security-post-visibility"));
    screenshot(QStringLiteral("post-visibility-sheet"));
    click(visibility->findChild<QAbstractButton *>(QStringLiteral("post-visibility-option-private")));
    click(visibility->findChild<QAbstractButton *>(QStringLiteral("post-visibility-confirm")));
    waitForToast(QStringLiteral("动态可见范围已更新"));
    waitFor([&] { return row(QStringLiteral("account-security-post-visibility"))->options().value == QStringLiteral("仅自己"); });

    tapUntil(QStringLiteral("account-security-devices"), [&] { return currentPage<LoginDeviceManagementPage>() != nullptr; });
    waitForPage<LoginDeviceManagementPage>();
    goBack();
    waitForPage<AccountSecurityPage>();

    tapUntil(QStringLiteral("account-security-blocklist"), [&] { return currentPage<BlockedUsersPage>() != nullptr; });
    BlockedUsersPage *blocklist = waitForPage<BlockedUsersPage>();
    waitFor([&] { return blocklist->viewModel()->store()->count() == 1; });
    NuvoListView *list = blocklist->list()->listView();
    screenshot(QStringLiteral("blocklist"));
    QModelIndex first;
    // Rows without a valid item are passed over, and a height above zero shows that the row has
    // been laid out; before that its rectangle gives no place to click.
    waitFor([&] {
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const QModelIndex index = list->model()->index(r, 0);
            if (index.data(PagedListModel::ItemRole).isValid())
                first = index;
        }
        return first.isValid() && list->visualRect(first).height() > 0;
    });
    // The button's place is computed by the delegate from the row's rectangle. visualRect is in
    // viewport coordinates, so the click goes to the viewport and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
        BlockedUserDelegate::removeButtonRect(list->visualRect(first)).center());
    confirmDialog(QStringLiteral("确认移除"));
    waitFor([&] { return blocklist->viewModel()->store()->count() == 0; });

    // tapUntil finds only MineSettingRow widgets, so this button gets its own loop. Checking the
    // page first keeps it from being clicked after the push.
    waitFor([&] {
        if (!currentPage<AddBlockedUserPage>())
            click(shownButtonNamed(blocklist, QStringLiteral("blocked-users-add-button")));
        return currentPage<AddBlockedUserPage>() != nullptr;
    });
    AddBlockedUserPage *add = waitForPage<AddBlockedUserPage>();
    QTest::keyClicks(add->searchField(), QStringLiteral("13800000011"));
    QTest::keyClick(add->searchField(), Qt::Key_Return);
    waitFor([&] { return shownButtonNamed(add, QStringLiteral("add-blocked-user-10011")) != nullptr; });
    click(shownButtonNamed(add, QStringLiteral("add-blocked-user-10011")));
    confirmDialog(QStringLiteral("确认加入"));
    waitForPage<BlockedUsersPage>();
    // Still the page object from before the push: its own store has to take in the new entry
    // without being reopened.
    waitFor([&] { return blocklist->viewModel()->store()->count() == 1; });
    goBack();
    waitForPage<AccountSecurityPage>();

    click(security->logoutButton());
    confirmDialog(QStringLiteral("确认退出"));
    waitFor([&] { return shown<LoginPage>(window.get()) != nullptr; });
}

TEST_F(MineAccountJourneyTest, ThePasswordChangesAfterItsRulesPass)
{
    start();
    signInToHome(QStringLiteral("13800000011"), kSamplePassword);
    openFromSettings<AccountSecurityPage>(QStringLiteral("mine-settings-security"));
    waitForPage<AccountSecurityPage>();
    tapUntil(QStringLiteral("account-security-password"), [&] { return currentPage<ChangePasswordPage>() != nullptr; });
    ChangePasswordPage *password = waitForPage<ChangePasswordPage>();
    QTest::keyClicks(password->currentField(), kSamplePassword);
    // Five letters and no digit, so it breaks both the length rule and the mix rule; the two
    // fields agree, which leaves the rules as the reason for the error.
    QTest::keyClicks(password->newField(), QStringLiteral("short"));
    QTest::keyClicks(password->confirmField(), QStringLiteral("short"));
    click(password->submitButton());
    waitFor([&] { return password->errorLabel()->text() == QStringLiteral("新密码需为 8–64 位，并至少包含字母和数字"); });
    // The current password stays as typed; only the new one is entered again, now ten characters
    // with letters and digits.
    for (QLineEdit *field : { password->newField(), password->confirmField() }) {
        field->clear();
        QTest::keyClicks(field, QStringLiteral("newpass123"));
    }
    // A click on a disabled button does nothing, so the second submit waits until the button is
    // enabled.
    waitFor([&] { return password->submitButton()->isEnabled(); });
    click(password->submitButton());
    waitForToast(QStringLiteral("密码修改成功"));

}

TEST_F(MineAccountJourneyTest, CancellingAnotherAccountEndsItsSession)
{
    start();
    signInToHome(QStringLiteral("13800000012"), kSamplePassword);
    openFromSettings<AccountSecurityPage>(QStringLiteral("mine-settings-security"));
    AccountSecurityPage *security = waitForPage<AccountSecurityPage>();
    waitFor([&] { return security->cancelAccountButton() && security->cancelAccountButton()->isVisible(); });
    click(security->cancelAccountButton());
    auto *sheet = waitForSheet<CancelAccountSheet>();
    EXPECT_FALSE(sheet->submitButton()->isEnabled()) << "nothing without consent";
    QTest::keyClicks(sheet->passwordField(), kSamplePassword);
    click(sheet->consentToggle());
    click(sheet->submitButton());
    // Ends on either outcome. An error text on the open sheet is reported at once with the
    // platform's output, instead of letting the wait run out without naming the cause.
    waitFor([&] {
        if (CancelAccountSheet *open = visibleSheet<CancelAccountSheet>(); open && !open->errorLabel()->text().isEmpty()) {
            ADD_FAILURE() << open->errorLabel()->text().toStdString() << "\n" << platform.output().right(800).toStdString();
            return true;
        }
        return shown<LoginPage>(window.get()) != nullptr;
    });
    // The login page alone does not show that the account's data is gone; the profile must have
    // left the view model too.
    EXPECT_FALSE(container().read(mineViewModelProvider).hasValue());
}

} // namespace
