// The mine tab in the real app against the local platform: a plain user's identity, counters and entries, the
// refresh, copying the CoBo ID, the personal QR code saved as a PNG, the CoBo ID sheet changing the ID within its
// cooldown, and an active creator's header, creator center and certification name on the edit page.
#include "e2e/platform/mine_journey.h"

#include "components/common/nuvo_elided_label.h"
#include "components/mine/mine_creator_center.h"
#include "components/mine/mine_creator_header.h"
#include "components/mine/mine_identity_line.h"
#include "components/mine/mine_profile_header.h"
#include "components/mine/mine_quick_actions.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/personal_qr_image.h"
#include "components/mine/profile_text_edit_sheet.h"
#include "pages/mine/cobo_id_sheet.h"
#include "pages/mine/edit_profile_page.h"
#include "pages/mine/mine_page.h"
#include "pages/mine/personal_qr_dialog.h"
#include "pages/shell/main_shell.h"
#include "platform/clipboard/app_clipboard.h"
#include "support/input_method_typing.h"
#include "utils/text.h"
#include "viewmodels/mine/cobo_id_sheet_view_model.h"
#include "viewmodels/mine/edit_profile_view_model.h"
#include "viewmodels/mine/mine_page_view_model.h"
#include "viewmodels/mine/mine_view_model.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QPushButton>

namespace e2e {
namespace {

using namespace std::chrono_literals;

const QString kCreatorPhone = QStringLiteral("13800000004");

class MinePlatformJourneyTest : public MineJourneyTest {
protected:
    // Screenshots at the window's own size and at 1440 by 900, each once the window has its width. The platform
    // logs the requests it answers.
    MinePlatformJourneyTest()
    {
        platform.setRequestLog(true);
        shotSizes = { QSize(), QSize(1440, 900) };
        beforeEachShot = [this](QSize size) { waitFor([&] { return window->width() == size.width(); }); };
    }

    // Signs in and opens "我的" until the tab shows the profile of the account.
    MinePage *openMine(const QString &phone)
    {
        start();
        signInToHome(phone, kSamplePassword);
        openMineTab();
        waitFor([&] { return currentPage<MinePage>() && currentPage<MinePage>()->viewModel()->state().profile; });
        return currentPage<MinePage>();
    }

    template<typename W> W *inPage(const QString &name = {}) const
    {
        for (W *widget : router()->currentPage()->findChildren<W *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    static void tap(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    // A tap on the CoBo row of the edit profile page, until its sheet is over the page: a modal right after
    // another waits out the double-tap guard.
    void openCoboIdSheet()
    {
        waitFor([&] {
            if (shownSheet())
                return true;
            if (auto *row = inPage<MineSettingRow>(QStringLiteral("edit-profile-row-cobo-id")))
                tap(row);
            return shownSheet() != nullptr;
        });
    }

    [[nodiscard]] QString coboRowValue() const
    {
        auto *row = inPage<MineSettingRow>(QStringLiteral("edit-profile-row-cobo-id"));
        return row ? row->options().value : QString();
    }

    [[nodiscard]] CoboIdSheetContent *shownSheet() const { return shown<CoboIdSheetContent>(window.get()); }

    // Opens the text sheet of the edit page's row, types the text in place of the one there and confirms it.
    void editProfileText(const QString &row, const QString &text)
    {
        ProfileTextEditSheet *sheet = nullptr;
        tapUntil(row, [&] { return (sheet = shown<ProfileTextEditSheet>(window.get())) != nullptr; });
        QWidget *field = nullptr;
        if (QLineEdit *line = sheet->lineField()) {
            line->clear();
            field = line;
        } else {
            sheet->textField()->clear();
            field = sheet->textField();
        }
        testsupport::commitWithInputMethod(field, text);
        click(sheet->confirmButton());
        waitFor([&] { return shown<ProfileTextEditSheet>(window.get()) == nullptr; });
    }

    // How often the platform was asked for the profile (GET /me) after the last save of it (PATCH /me/profile);
    // none without a save.
    [[nodiscard]] std::optional<qsizetype> profileReadsAfterSave()
    {
        const QByteArray log = platform.output();
        const qsizetype saved = log.lastIndexOf("PATCH /api/v1/me/profile ");
        if (saved < 0)
            return std::nullopt;
        return log.mid(saved).count("GET /api/v1/me ");
    }
};

// A plain user's tab: the identity with the CoBo_ID line, the counters, the application and community management
// entries; F5 reads the profile again; the ID line copies; the QR dialog saves a 600 by 600 PNG where the user picks.
TEST_F(MinePlatformJourneyTest, APlainUserSeesTheProfileCopiesTheIdAndSavesTheQrCode)
{
    MinePage *page = openMine(kFirstPhone);
    ASSERT_TRUE(page);
    waitFor([&] { return inPage<MineProfileHeader>() != nullptr; });
    auto *header = inPage<MineProfileHeader>();
    EXPECT_EQ(header->nickname()->fullText(), QStringLiteral("林小雨"));
    auto *line = inPage<QWidget>(QStringLiteral("mine-profile-cobo-id"));
    ASSERT_TRUE(line);
    EXPECT_EQ(inPage<MineSettingRow>(QStringLiteral("mine-creator-application-entry"))->options().value,
        QStringLiteral("加入远帆计划"));
    waitFor([&] { return inPage<MineSettingRow>(QStringLiteral("mine-community-management-entry")) != nullptr; });
    EXPECT_EQ(inPage<MineSettingRow>(QStringLiteral("mine-community-management-entry"))->options().value,
        QStringLiteral("1 条邀请待接受"));
    EXPECT_TRUE(inPage<MineQuickActions>());
    screenshot(QStringLiteral("mine-plain"));

    page->setFocus();
    QTest::keyClick(page, Qt::Key_F5);
    waitFor([&] { return page->refreshBar()->isVisible(); });
    waitFor([&] { return !page->refreshBar()->isVisible() && inPage<MineProfileHeader>(); });

    tap(inPage<QWidget>(QStringLiteral("mine-profile-cobo-id")));
    waitForToast(QStringLiteral("CoBo_ID 已复制"));
    EXPECT_EQ(AppClipboard::text(), QStringLiteral("xiaoyu"));

    click(inPage<MineProfileHeader>()->qrButton());
    waitFor([&] { return shown<PersonalQrDialog>(window.get()) != nullptr; });
    PersonalQrDialog *dialog = shown<PersonalQrDialog>(window.get());
    EXPECT_EQ(dialog->qrImage()->code().text(), QStringLiteral("marovane://user/xiaoyu"));
    screenshot(QStringLiteral("mine-qr-dialog"));
    click(dialog->saveButton());
    const QString target = directory.filePath(QStringLiteral("personal-qr.png"));
    chooseFiles({ target });
    waitForToast(QStringLiteral("已保存图片文件"));
    const QImage saved(target);
    EXPECT_EQ(saved.size(), QSize(600, 600));
    EXPECT_EQ(dialog->saveButton()->text(), QStringLiteral("另存为文件"));
}

// The CoBo ID sheet from the CoBo row of the edit profile page: the current ID copies, a new one is confirmed and
// sent, the row and the mine tab show it at once, and the sheet opened again says when the next change is allowed.
TEST_F(MinePlatformJourneyTest, TheCoboIdSheetChangesTheIdOnceWithinItsCooldown)
{
    MinePage *page = openMine(kSecondPhone);
    ASSERT_TRUE(page);
    ASSERT_TRUE(tapUntilPage<EditProfilePage>(QStringLiteral("mine-edit-profile-entry")));
    waitFor([&] { return coboRowValue() == QStringLiteral("yizhou"); });
    openCoboIdSheet();
    CoboIdSheetContent *sheet = shownSheet();
    waitFor([&] { return sheet->input()->isVisible() && sheet->input()->text() == QStringLiteral("yizhou"); });
    click(sheet->copyButton());
    waitForToast(QStringLiteral("CoBo 号已复制"));
    screenshot(QStringLiteral("mine-cobo-id-sheet"));

    sheet->input()->setFocus();
    sheet->input()->selectAll();
    QTest::keyClicks(sheet->input(), QStringLiteral("9zhou"));
    click(sheet->primaryButton());
    waitFor([&] { return sheet->errorLabel()->isVisible(); });
    EXPECT_EQ(sheet->errorLabel()->text(), QString::fromUtf16(CoboIdSheetViewModel::kInvalidId));

    sheet->input()->selectAll();
    QTest::keyClicks(sheet->input(), QStringLiteral("Zhou_2026"));
    click(sheet->primaryButton());
    waitFor([&] { return shownButton(window.get(), QStringLiteral("确认修改")) != nullptr; });
    click(shownButton(window.get(), QStringLiteral("确认修改")));
    waitFor([&] { return shownSheet() == nullptr; });
    waitForToast(QStringLiteral("CoBo 号已更新，好友和聊天记录都还在"));
    waitFor([&] { return coboRowValue() == QStringLiteral("Zhou_2026"); });
    waitFor([&] {
        const auto &profile = page->viewModel()->state().profile;
        return profile && profile->coboId == QStringLiteral("Zhou_2026");
    });

    openCoboIdSheet();
    sheet = shownSheet();
    waitFor([&] { return sheet->primaryButton()->isVisible() && sheet->primaryButton()->text() == QStringLiteral("我知道了"); });
    EXPECT_TRUE(sheet->input()->isReadOnly());
    EXPECT_TRUE(sheet->hintLabel()->text().startsWith(QStringLiteral("下次可修改时间：")));
    screenshot(QStringLiteral("mine-cobo-id-cooldown"));
    click(sheet->primaryButton());
    waitFor([&] { return shownSheet() == nullptr; });

    goBack();
    waitFor([&] { return currentPage<MinePage>() == page; });
    waitFor([&] {
        auto *line = inPage<MineIdentityLine>(QStringLiteral("mine-profile-cobo-id"));
        return line && line->label()->fullText() == QStringLiteral("CoBo_ID: Zhou_2026");
    });
}

// "编辑个人资料": a new nickname and a bio of the editor's whole 240 characters (Chinese, emoji, Latin) are saved;
// the page closes onto the mine tab, whose header shows both at once, from the save's answer: no read of the
// profile follows the save.
TEST_F(MinePlatformJourneyTest, ASavedNicknameAndBioShowOnTheMineTabAtOnce)
{
    MinePage *page = openMine(kFirstPhone);
    ASSERT_TRUE(page);
    EditProfilePage *edit = tapUntilPage<EditProfilePage>(QStringLiteral("mine-edit-profile-entry"));
    ASSERT_TRUE(edit);
    const QString nickname = QStringLiteral("小雨🌧️Rain");
    const QString bio = QStringLiteral("写字").repeated(60) + QStringLiteral("🌧️").repeated(60) + QStringLiteral("rain").repeated(15);
    ASSERT_EQ(Text::graphemeLength(bio), 240);
    editProfileText(QStringLiteral("edit-profile-row-nickname"), nickname);
    editProfileText(QStringLiteral("edit-profile-row-bio"), bio);
    waitFor([&] { return edit->viewModel()->state().draft.nickname == nickname && edit->viewModel()->state().draft.bio == bio; });

    click(edit->saveAction());
    waitForToast(QStringLiteral("个人资料已更新"));
    waitFor([&] { return currentPage<MinePage>() == page && page->isVisible(); });
    waitFor([&] {
        auto *header = inPage<MineProfileHeader>();
        return header && header->nickname()->fullText() == nickname && header->bio()->text() == bio;
    });
    EXPECT_EQ(profileReadsAfterSave(), 0);
    screenshot(QStringLiteral("mine-saved-profile"));
}

// An active creator's tab: the creator header with its level, statistics and verification mark, and the creator
// center in place of the application entry; the edit page's creator section shows the certification name, and a
// bio saved there is the creator header's at once.
TEST_F(MinePlatformJourneyTest, AnActiveCreatorSeesTheCreatorHeaderAndCenter)
{
    MinePage *page = openMine(kCreatorPhone);
    ASSERT_TRUE(page);
    waitFor([&] { return inPage<MineCreatorHeader>() != nullptr; });
    EXPECT_TRUE(page->viewModel()->state().activeCreator);
    EXPECT_TRUE(inPage<QWidget>(QStringLiteral("mine-creator-avatar-verification")));
    EXPECT_EQ(inPage<QLabel>(QStringLiteral("mine-creator-level"))->text(), QStringLiteral("UP主等级: Lv.gold"));
    EXPECT_TRUE(inPage<MineCreatorCenter>());
    EXPECT_FALSE(inPage<MineSettingRow>(QStringLiteral("mine-creator-application-entry")));
    EXPECT_TRUE(inPage<MineCreatorHeader>()->qrButton());
    screenshot(QStringLiteral("mine-creator"));

    // The edit page's creator section names the certification the creator settings hold.
    ASSERT_TRUE(tapUntilPage<EditProfilePage>(QStringLiteral("mine-edit-profile-entry")));
    waitFor([&] {
        auto *row = inPage<MineSettingRow>(QStringLiteral("edit-profile-row-certification-name"));
        return row && row->options().value == QStringLiteral("风光摄影创作者");
    });
    EXPECT_TRUE(inPage<QWidget>(QStringLiteral("edit-profile-creator-section")));
    screenshot(QStringLiteral("edit-profile-creator"), { .arrange = [this] {
        QWidget *section = inPage<QWidget>(QStringLiteral("edit-profile-creator-section"));
        for (QWidget *up = section; up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                scroll->ensureWidgetVisible(section);
                break;
            }
        }
    } });

    const QString bio = QStringLiteral("拍山海，也拍街角的光 📷 Landscapes and streets");
    editProfileText(QStringLiteral("edit-profile-row-bio"), bio);
    EditProfilePage *edit = currentPage<EditProfilePage>();
    waitFor([&] { return edit->viewModel()->state().draft.bio == bio; });
    click(edit->saveAction());
    waitForToast(QStringLiteral("个人资料已更新"));
    waitFor([&] { return currentPage<MinePage>() == page && page->isVisible(); });
    waitFor([&] {
        auto *header = inPage<MineCreatorHeader>();
        return header && header->bio()->text() == bio;
    });
    EXPECT_EQ(profileReadsAfterSave(), 0);
}

} // namespace
} // namespace e2e
