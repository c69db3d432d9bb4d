// The own appearance in the real app against the local platform: a member applies a theme and hides the badge, is
// asked before leaving a changed page, and a plain account is told a membership is needed.
#include "e2e/platform/platform_journey.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/membership/appearance_tiles.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/restore_appearance_sheet.h"
#include "components/mine/mine_compact_switch.h"
#include "components/mine/mine_setting_switch_row.h"
#include "main/app_provider_scope.h"
#include "pages/membership/membership_editor_page.h"
#include "pages/membership/membership_module_gate.h"
#include "pages/membership/theme_preview_page.h"
#include "pages/mine/help_feedback_page.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "viewmodels/membership/appearance_editor.h"
#include "viewmodels/membership/membership_editor_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Drives the appearance editors of the running app by clicks and row activations, and checks both
// the screen and the editor state behind it. A test starts the app, signs in, sends the router to
// a location and waits for the editor inside the module gate. From there it compares the draft,
// which holds the choice not yet applied, with the snapshot, whose effective part is what is in
// force. The waits here run through the class's waitFor, which throws on a timeout, so the steps
// after a wait can rely on its condition.
class MembershipAppearanceJourneyTest : public PlatformJourneyTest {
protected:
    // Set in the constructor, which googletest runs before SetUp: one narrow portrait size and one
    // wide landscape size.
    MembershipAppearanceJourneyTest() { shotSizes = { QSize(440, 844), QSize(1440, 900) }; }

    [[nodiscard]] ProviderContainer &container() const { return shown<AppProviderScope>(window.get())->container(); }
    [[nodiscard]] std::shared_ptr<AppRouter> router() const { return container().read(routerRefProvider); }

    // Waits in two steps: first until the gate's child is a visible editor page, then until the
    // editor has left idle and loading. The second wait also ends on an error phase, so a failed
    // load is reported with the editor's own message instead of running into the timeout.
    MembershipEditorPage *openEditor(const QString &location)
    {
        router()->go(location);
        MembershipEditorPage *page = nullptr;
        waitFor([&] {
            auto *gate = dynamic_cast<MembershipModuleGate *>(router()->currentPage());
            page = gate ? qobject_cast<MembershipEditorPage *>(gate->child()) : nullptr;
            return page && page->isVisible();
        });
        waitFor([&] {
            const AppearancePhase phase = page->state()->editor().phase();
            return phase != AppearancePhase::idle && phase != AppearancePhase::loading;
        });
        EXPECT_EQ(page->state()->editor().phase(), AppearancePhase::ready)
            << page->state()->editor().message().value_or(QString()).toStdString();
        return page;
    }

    // Waits for a visible dialog of that name under the window. Hidden ones are passed over,
    // because a dialog answered earlier may still be in the widget tree under the same name.
    NuvoAlertDialog *dialogNamed(const QString &name)
    {
        NuvoAlertDialog *dialog = nullptr;
        waitFor([&] {
            for (NuvoAlertDialog *candidate : window->findChildren<NuvoAlertDialog *>(name)) {
                if (candidate->isVisible())
                    dialog = candidate;
            }
            return dialog != nullptr;
        });
        return dialog;
    }

    // Looks once, without waiting, for a visible button with exactly this text, so the dialog or
    // page must already be up. Null when there is none, which tap then reports as a failure.
    static QPushButton *button(QWidget *root, const QString &text)
    {
        for (QPushButton *candidate : root->findChildren<QPushButton *>()) {
            if (candidate->isVisible() && candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }

    static void tap(QWidget *widget)
    {
        // ASSERT_TRUE returns from this helper only: on null the failure is recorded and the
        // calling test goes on.
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    // Like dialogNamed, for any widget type below root. Since it searches afresh on each call, it
    // can serve as the find of tapUntil, where a redraw may have replaced the tile since the last
    // tap.
    template<typename T> T *named(QWidget *root, const QString &name)
    {
        T *found = nullptr;
        waitFor([&] {
            for (T *candidate : root->findChildren<T *>(name)) {
                if (candidate->isVisible())
                    found = candidate;
            }
            return found != nullptr;
        });
        return found;
    }

    // Taps what find gives until the condition holds: a page that redraws may replace the view under a tap.
    void tapUntil(const std::function<QWidget *()> &find, const std::function<bool()> &condition, int line = __builtin_LINE())
    {
        waitFor([&] {
            // Asked before the tap, so that a late effect is noticed and not undone: a second tap
            // on the badge switch would turn the badge on again.
            if (condition())
                return true;
            // A missing, hidden or disabled target is no failure here; the round passes without a
            // tap and the next one looks again.
            if (QWidget *target = find(); target && target->isVisible() && target->isEnabled())
                QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
            // Lets the tap take effect before the condition is read, so a tap that worked ends the
            // wait in the same round.
            testsupport::runUntilSettled();
            return condition();
        }, line);
    }

    // Waits until the dialog is gone or hidden.
    void waitClosed(const QPointer<NuvoAlertDialog> &dialog, int line = __builtin_LINE())
    {
        // The QPointer turns null when the dialog is deleted, so deletion and hiding both count as
        // closed. It is taken by reference and must outlive the wait.
        waitFor([&] { return !dialog || !dialog->isVisible(); }, line);
    }

    // The default of line is evaluated at the call, so a failure names the waiting line of the
    // test. tapUntil and waitClosed pass their caller's line on for the same reason.
    void waitFor(const std::function<bool()> &condition, int line = __builtin_LINE()) const
    {
        try {
            testsupport::runUntil(condition, 45s);
        } catch (...) {
            // Only reached when the wait failed: tells how far the journey came, first the
            // location and what the gate holds, then the editor's state if an editor is there.
            auto *gate = dynamic_cast<MembershipModuleGate *>(router()->currentPage());
            ADD_FAILURE() << "waited in vain at line " << line << ", at " << router()->currentLocation().toStdString()
                          << (gate && gate->child() ? " with the page" : "")
                          << (gate && gate->servicePage() ? " with the service page" : "");
            if (auto *page = gate ? qobject_cast<MembershipEditorPage *>(gate->child()) : nullptr) {
                const AppearanceEditor &editor = page->state()->editor();
                ADD_FAILURE() << "phase " << int(editor.phase()) << " message " << editor.message().value_or(QString()).toStdString()
                              << " pending " << editor.pending().has_value() << " busy " << editor.busy()
                              << " applying " << page->state()->applying();
            }
            // Thrown on after the report, so the test ends here and does not go on with a page or
            // dialog that never came.
            throw;
        }
    }
};

TEST_F(MembershipAppearanceJourneyTest, AMemberAppliesAThemeHidesTheBadgeAndIsAskedBeforeLeaving)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);

    MembershipEditorPage *themes = openEditor(QStringLiteral("/membership/themes"));
    ASSERT_TRUE(themes);
    AppearanceEditor &theme = themes->state()->editor();
    // The starting theme is checked so that member_theme_02 in force further down proves a change.
    EXPECT_EQ(theme.snapshot()->effective.themeId, QStringLiteral("member_theme_01"));
    screenshot(QStringLiteral("membership-themes"));
    tapUntil([&] { return named<AppearanceThemeTile>(themes, QStringLiteral("theme-choice-member_theme_02")); },
        [&] { return theme.draft()->themeId == QLatin1String("member_theme_02") && theme.dirty(); });

    // The preview of the draft's theme over the real headers, then back to the choice.
    const auto previewRow = [themes]() -> MembershipNavigationRow * {
        // Looked up on each call, because the page may replace its content and the row with it.
        QWidget *content = themes->content();
        return content ? content->findChild<MembershipNavigationRow *>(QStringLiteral("membership-theme-preview-row")) : nullptr;
    };
    ThemePreviewPage *preview = nullptr;
    const auto shownPreviewPage = [&] {
        // Searches all widgets of the application, so it does not matter under which parent the
        // preview was opened.
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *page = qobject_cast<ThemePreviewPage *>(widget); page && page->isVisible())
                return page;
        }
        // The cast gives both returns the same type; the lambda states none, and a bare nullptr
        // would not match the other return.
        return static_cast<ThemePreviewPage *>(nullptr);
    };
    waitFor([&] {
        // Looks before activating the row, so a preview that came up late is not opened a second
        // time.
        if ((preview = shownPreviewPage()))
            return true;
        if (MembershipNavigationRow *row = previewRow())
            row->activate();
        testsupport::runUntilSettled();
        return (preview = shownPreviewPage()) != nullptr;
    });
    EXPECT_EQ(preview->themeId(), QStringLiteral("member_theme_02"));
    EXPECT_FALSE(preview->showsClosedNotice());
    screenshot(QStringLiteral("membership-theme-preview"));
    // Going back may delete the page; the QPointer then reads null, where the plain pointer would
    // dangle.
    const QPointer<ThemePreviewPage> shownPreview = preview;
    tap(named<QPushButton>(preview, QStringLiteral("theme-preview-back")));
    waitFor([&] { return !shownPreview || !shownPreview->isVisible(); });

    // Ends as soon as the editor is busy or has left ready, so no second tap follows a request
    // under way. The outcome is awaited through the notice below.
    tapUntil([&] { return themes->applyButton(); }, [&] { return theme.busy() || theme.phase() != AppearancePhase::ready; });
    QPointer<NuvoAlertDialog> applied = dialogNamed(QStringLiteral("membership-editor-notice"));
    ASSERT_TRUE(applied);
    EXPECT_TRUE(button(applied, QStringLiteral("我知道了")));
    EXPECT_EQ(theme.phase(), AppearancePhase::success);
    // The snapshot itself has moved from member_theme_01 to member_theme_02, not just the draft.
    EXPECT_EQ(theme.snapshot()->effective.themeId, QStringLiteral("member_theme_02"));
    screenshot(QStringLiteral("membership-theme-applied"));
    tap(button(applied, QStringLiteral("我知道了")));
    waitClosed(applied);

    // The avatar page: hiding the badge alone says so.
    MembershipEditorPage *avatar = openEditor(QStringLiteral("/membership/appearance"));
    ASSERT_TRUE(avatar);
    AppearanceEditor &appearance = avatar->state()->editor();
    EXPECT_TRUE(appearance.draft()->badgeVisible);
    EXPECT_EQ(appearance.draft()->frameId, QStringLiteral("member_frame_02"));
    screenshot(QStringLiteral("membership-appearance"));
    // Gives the switch of the first visible row whose toggle is enabled, or null, in which case
    // tapUntil tries again.
    const auto badgeSwitch = [avatar]() -> QWidget * {
        for (MineSettingSwitchRow *row : avatar->findChildren<MineSettingSwitchRow *>()) {
            if (row->isVisible() && row->isToggleEnabled())
                return row->toggleSwitch();
        }
        return nullptr;
    };
    tapUntil(badgeSwitch, [&] { return !appearance.draft()->badgeVisible; });
    tapUntil([&] { return avatar->applyButton(); }, [&] { return appearance.busy() || appearance.phase() != AppearancePhase::ready; });
    QPointer<NuvoAlertDialog> hidden = dialogNamed(QStringLiteral("membership-editor-notice"));
    ASSERT_TRUE(hidden);
    // The phase is awaited on its own, so the snapshot is read below only after the apply has
    // succeeded.
    waitFor([&] { return appearance.phase() == AppearancePhase::success; });
    EXPECT_TRUE(hidden->findChildren<QLabel *>().size() > 0);
    tap(button(hidden, QStringLiteral("我知道了")));
    waitClosed(hidden);
    EXPECT_FALSE(appearance.snapshot()->effective.badgeVisible);

    // A changed frame is not dropped without asking; "继续编辑" keeps page and draft.
    tapUntil([&] { return named<AppearanceFrameTile>(avatar, QStringLiteral("frame-choice-member_frame_05"))->button(); },
        [&] { return appearance.dirty(); });
    screenshot(QStringLiteral("membership-appearance-draft"));
    // With a changed draft this asks first instead of leaving the page.
    avatar->leave();
    QPointer<NuvoAlertDialog> ask = dialogNamed(QStringLiteral("membership-editor-leave-dialog"));
    ASSERT_TRUE(ask);
    tap(button(ask, QStringLiteral("继续编辑")));
    waitClosed(ask);
    // The state's flag is awaited as well as the dialog, so the second leave() below starts with
    // no question open.
    waitFor([&] { return !avatar->state()->leaveDialogOpen(); });
    EXPECT_EQ(appearance.draft()->frameId, QStringLiteral("member_frame_05"));
    avatar->leave();
    ask = dialogNamed(QStringLiteral("membership-editor-leave-dialog"));
    ASSERT_TRUE(ask);
    tap(button(ask, QStringLiteral("放弃更改")));
    waitFor([&] { return router()->currentLocation() != QLatin1String("/membership/appearance"); });
    EXPECT_FALSE(appearance.dirty());
    // The frame in the draft went from member_frame_02 to member_frame_05, stayed there through
    // "继续编辑" and is back at 02 after "放弃更改".
    EXPECT_EQ(appearance.draft()->frameId, QStringLiteral("member_frame_02"));
}

// Without an active membership a frame can still be put in the draft; it is the apply that is
// answered with a notice.
TEST_F(MembershipAppearanceJourneyTest, APlainAccountPreviewsAFrameAndIsToldAMembershipIsNeeded)
{
    start();
    signInToHome(QStringLiteral("13800000002"), kSamplePassword);
    MembershipEditorPage *avatar = openEditor(QStringLiteral("/membership/appearance"));
    ASSERT_TRUE(avatar);
    AppearanceEditor &appearance = avatar->state()->editor();
    EXPECT_FALSE(appearance.snapshot()->memberActive);
    auto *tile = named<AppearanceFrameTile>(avatar, QStringLiteral("frame-choice-member_frame_03"));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->button()->text(), QStringLiteral("预览"));
    tapUntil([&] { return named<AppearanceFrameTile>(avatar, QStringLiteral("frame-choice-member_frame_03"))->button(); },
        [&] { return appearance.draft()->frameId == QStringLiteral("member_frame_03"); });
    // The notice itself ends the tapping here, not busy or the phase as in the member's journey,
    // so nothing is assumed about whether the editor starts a request.
    tapUntil([&] { return avatar->applyButton(); }, [&] {
        for (NuvoAlertDialog *candidate : window->findChildren<NuvoAlertDialog *>(QStringLiteral("membership-editor-notice"))) {
            if (candidate->isVisible())
                return true;
        }
        return false;
    });
    NuvoAlertDialog *notice = dialogNamed(QStringLiteral("membership-editor-notice"));
    ASSERT_TRUE(notice);
    screenshot(QStringLiteral("membership-appearance-needs-membership"));
    tap(button(notice, QStringLiteral("我知道了")));
}

TEST_F(MembershipAppearanceJourneyTest, ARenewedMemberBringsBackTheThemeInForceBeforeTheLapse)
{
    start();
    signInToHome(QStringLiteral("13800000101"), kSamplePassword);
    MembershipEditorPage *themes = openEditor(QStringLiteral("/membership/themes"));
    ASSERT_TRUE(themes);
    AppearanceEditor &theme = themes->state()->editor();
    // The rest of the journey needs saved preferences to restore, so the test stops here without
    // them.
    ASSERT_TRUE(theme.snapshot()->restorePreferences.has_value());
    EXPECT_EQ(theme.snapshot()->effective.themeId, QStringLiteral("default"));

    RestoreAppearanceSheet *sheet = nullptr;
    const auto shownSheet = [&] {
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *found = qobject_cast<RestoreAppearanceSheet *>(widget); found && found->isVisible())
                return found;
        }
        return static_cast<RestoreAppearanceSheet *>(nullptr);
    };
    // Same pattern as for the theme preview: look for the sheet, activate the row if it is not up,
    // settle, look again.
    waitFor([&] {
        if ((sheet = shownSheet()))
            return true;
        QWidget *content = themes->content();
        if (auto *row = content ? content->findChild<MembershipNavigationRow *>(QStringLiteral("membership-restore-row")) : nullptr)
            row->activate();
        testsupport::runUntilSettled();
        return (sheet = shownSheet()) != nullptr;
    });
    // The sheet may be deleted once it closes, so the steps below go through this pointer and
    // check it first.
    const QPointer<RestoreAppearanceSheet> opened = sheet;
    // The sheet reads afresh and offers the three fields of the theme page.
    waitFor([&] { return opened && opened->fieldBox(QStringLiteral("theme_id")) && opened->fieldBox(QStringLiteral("theme_id"))->isEnabled(); });
    screenshot(QStringLiteral("membership-restore-sheet"));
    // The restore button becomes enabled once a field is ticked; until then the box is tapped
    // again.
    tapUntil([&]() -> QWidget * { return opened ? opened->fieldBox(QStringLiteral("theme_id")) : nullptr; },
        [&] { return opened && opened->restoreButton() && opened->restoreButton()->isEnabled(); });
    tapUntil([&]() -> QWidget * { return opened ? opened->restoreButton() : nullptr; }, [&] { return !opened || !opened->isVisible(); });
    // The closed sheet is not yet the end: the editor must be ready again and its snapshot must
    // show the theme moved from default to member_theme_03.
    waitFor([&] { return theme.phase() == AppearancePhase::ready && theme.snapshot()->effective.themeId == QLatin1String("member_theme_03"); });
    // After the restore the snapshot no longer offers anything to bring back.
    EXPECT_FALSE(theme.snapshot()->restorePreferences.has_value());
}

} // namespace
} // namespace e2e

// A failed read of the own appearance is told to the member in the editor and kept, as one line without the
// message, for the diagnostics the help page shows.
TEST_F(MembershipAppearanceJourneyTest, AFailedAppearanceReadIsKeptForTheHelpPagesDiagnostics)
{
    start();
    signInToHome(QStringLiteral("13800000002"), kSamplePassword);
    // Written only after the sign-in and before the editor is opened, so the editor's first read
    // already meets the 503.
    QFile faults(QDir(platform.dataDir()).filePath(QStringLiteral("faults")));
    ASSERT_TRUE(faults.open(QIODevice::WriteOnly));
    faults.write("http:GET /api/v1/membership/appearance/v2=503\n");
    // Closing flushes the buffered line to disk before the navigation below triggers the read.
    faults.close();
    // openEditor is not used, because it expects the phase ready and this journey wants error.
    router()->go(QStringLiteral("/membership/appearance"));
    MembershipEditorPage *page = nullptr;
    waitFor([&] {
        auto *gate = dynamic_cast<MembershipModuleGate *>(router()->currentPage());
        page = gate ? qobject_cast<MembershipEditorPage *>(gate->child()) : nullptr;
        return page && page->state()->editor().phase() == AppearancePhase::error;
    });
    EXPECT_TRUE(page->state()->editor().message().has_value());
    screenshot(QStringLiteral("membership-appearance-read-failed"));

    router()->go(QStringLiteral("/mine/help"));
    HelpFeedbackPage *help = nullptr;
    // The page can be up before its diagnostics are, so the optional is awaited before it is
    // dereferenced below.
    waitFor([&] {
        help = qobject_cast<HelpFeedbackPage *>(router()->currentPage());
        return help && help->diagnostics().has_value();
    });
    const QString text = *help->diagnostics();
    // The line carries the editor, the stage and the injected status 503, and it is still there
    // after the editor page was left for the help page.
    EXPECT_TRUE(text.contains(QStringLiteral("[MembershipAppearance] stage=load editor=appearance error=api_server http=503")))
        << text.toStdString();
    // The text for having no recent read error must not stand beside a recorded one.
    EXPECT_FALSE(text.contains(QStringLiteral("无近期装扮读取错误")));
}
