// The settings of a group in the running application against the local platform, opened from the group
// conversation's header: as the owner of 周末约饭 (陈一舟) the name and the notice edited through their sheets, the
// mute switch flipped, the all-members sheet and the QR code dialog, whose code is saved as a file; as a member of
// 摄影交流群 (林小雨) the history searched, the group reported and the group left.
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/messages/chat_group_members_sheet.h"
#include "components/messages/group_qr_code_dialog.h"
#include "components/report/report_form.h"
#include "pages/messages/recent_message_search_page.h"
#include "pages/report/report_chat_group_page.h"
#include "platform/clipboard/app_clipboard.h"
#include "viewmodels/report/report_chat_group_view_model.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/messages/chat_group_settings_actions_holder.h"
#include "viewmodels/messages/chat_group_settings_members_holder.h"
#include "viewmodels/messages/chat_group_settings_profile_holder.h"
#include "viewmodels/mine/personal_qr_view_model.h"

#include "e2e/platform/group_settings_journey.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>

namespace e2e {
namespace {

const QString kGroupSettingsDinnerKey = QStringLiteral("group:@TGS#302");
const QString kGroupSettingsPhotoKey = QStringLiteral("group:@TGS#301");

class ChatGroupSettingsPlatformJourneyTest : public GroupSettingsJourneyTest {
protected:
    // A picture of the test's own in the folder.
    static QString paintSettingsPicture(const QTemporaryDir &folder, const QString &name, const QColor &colour)
    {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Types the path into the file chooser the app opened and presses Enter.
    void chooseSettingsFile(const QString &path)
    {
        QFileDialog *dialog = nullptr;
        ASSERT_TRUE(reached([&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *shownDialog = qobject_cast<QFileDialog *>(widget); shownDialog && shownDialog->isVisible())
                    dialog = shownDialog;
            }
            return dialog != nullptr;
        }));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setFocus();
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
        ASSERT_TRUE(reached([&] { return !dialog->isVisible(); }));
    }
};

TEST_F(ChatGroupSettingsPlatformJourneyTest, TheOwnerEditsTheGroupFlipsASwitchSeesEveryMemberAndSavesTheQrCode)
{
    signInAs(kSecondPhone);
    ASSERT_TRUE(openConversation(kGroupSettingsDinnerKey));
    ChatGroupSettingsPage *page = openGroupSettings();
    ASSERT_TRUE(page);
    ChatGroupSettingsViewModel *model = page->viewModel();
    EXPECT_TRUE(model->state().isOwner());
    EXPECT_EQ(model->state().members.first().role, QStringLiteral("owner"));
    screenshot(QStringLiteral("group-settings-owner"));

    // The "群号" row copies the number and says so.
    const QString code = model->state().detail->groupCode;
    ASSERT_FALSE(code.isEmpty());
    QWidget *numberRow = nullptr;
    ASSERT_TRUE(reached([&] {
        for (QWidget *widget : page->findChildren<QWidget *>())
            if (widget->isVisible() && widget->accessibleName() == QStringLiteral("复制群号 ") + code)
                numberRow = widget;
        return numberRow != nullptr;
    }));
    QTest::mouseClick(numberRow, Qt::LeftButton, {}, numberRow->rect().center());
    ASSERT_TRUE(reached([] {
        NuvoToastMessage *toast = NuvoToast::current();
        return toast && toast->message() == QStringLiteral("群号已复制");
    }));
    EXPECT_EQ(AppClipboard::text(), code);

    // "群名称": the sheet, a new name typed and confirmed.
    tapSettingsRow(page, QStringLiteral("chat_group_settings_name"));
    ASSERT_TRUE(reached([&] { return shownWidget<QLineEdit>(window.get(), QStringLiteral("edit_chat_group_name_input")); }));
    QLineEdit *name = shownWidget<QLineEdit>(window.get(), QStringLiteral("edit_chat_group_name_input"));
    name->selectAll();
    typeWithInputMethod(name, QStringLiteral("周末约饭小分队"));
    screenshot(QStringLiteral("group-settings-name-sheet"));
    click(shownButtonNamed(window.get(), QStringLiteral("edit_chat_group_name_confirm")));
    ASSERT_TRUE(reached([&] { return model->state().detail->name == QStringLiteral("周末约饭小分队") && !model->state().busy; }));

    // "群公告": published from its sheet.
    tapSettingsRow(page, QStringLiteral("chat_group_settings_notice"));
    ASSERT_TRUE(reached([&] { return shownWidget<QPlainTextEdit>(window.get(), QStringLiteral("edit_chat_group_notice_input")); }));
    QPlainTextEdit *notice = shownWidget<QPlainTextEdit>(window.get(), QStringLiteral("edit_chat_group_notice_input"));
    notice->selectAll();
    notice->setPlainText(QStringLiteral("本周六改到晚上六点，地点不变。"));
    click(shownButtonNamed(window.get(), QStringLiteral("edit_chat_group_notice_confirm")));
    ASSERT_TRUE(reached([&] {
        return model->state().detail->pinnedNotice == QStringLiteral("本周六改到晚上六点，地点不变。") && !model->state().busy;
    }));

    // "群头像": a picture chosen from the disk, uploaded and set as the group's.
    QTemporaryDir pictures;
    const QString picture = paintSettingsPicture(pictures, QStringLiteral("聚餐合影.png"), QColor(0x2e, 0x7d, 0x5b));
    const qint64 beforeAvatar = model->state().detail->version;
    tapSettingsRow(page, QStringLiteral("chat_group_settings_avatar"));
    chooseSettingsFile(picture);
    ASSERT_TRUE(reached([&] { return model->state().detail->version > beforeAvatar && !model->profile().state().avatarChangeRunning; }));
    EXPECT_TRUE(model->state().detail->avatarUrl.contains(QStringLiteral("/media/uploads/")));

    // "消息免打扰", saved under the preference's version.
    const qint64 version = model->state().preference->version;
    flipSettingsSwitch(page, QStringLiteral("chat_group_settings_mute"));
    ASSERT_TRUE(reached([&] { return model->state().preference->muteNotifications && !model->state().busy; }));
    EXPECT_EQ(model->state().preference->version, version + 1);
    screenshot(QStringLiteral("group-settings-owner-saved"));

    // "查看全部": every member in the sheet, owners first.
    tapSettingsAction(page, QStringLiteral("chat_group_settings_view_all"));
    ASSERT_TRUE(reached([&] { return shown<ChatGroupMembersSheet>(window.get()) != nullptr; }));
    ChatGroupMembersSheet *sheet = shown<ChatGroupMembersSheet>(window.get());
    ASSERT_TRUE(reached([&] { return sheet->list()->shownItems().size() == model->state().detail->memberCount; }));
    EXPECT_EQ(sheet->list()->shownItems().first().role, QStringLiteral("owner"));
    screenshot(QStringLiteral("group-settings-all-members"));
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(reached([&] { return shown<ChatGroupMembersSheet>(window.get()) == nullptr && !model->members().state().allMembersOpening; }));

    // "群二维码": a new invite code shown as a QR code, saved where the save dialog points.
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("group-qr.png"));
    page->setQrSaveChooser([target](QString) -> QCoro::Task<std::optional<QString>> { co_return target; });
    tapSettingsRow(page, QStringLiteral("chat_group_settings_qr"));
    ASSERT_TRUE(reached([&] { return shown<GroupQrCodeDialog>(window.get()) != nullptr; }));
    GroupQrCodeDialog *dialog = shown<GroupQrCodeDialog>(window.get());
    EXPECT_FALSE(dialog->captureArea()->code().isEmpty());
    screenshot(QStringLiteral("group-qr-dialog"));
    click(dialog->saveButton());
    ASSERT_TRUE(reached([&] { return QFileInfo(target).size() > 0 && !dialog->saver()->state().saving; }));
    QImage saved(target);
    EXPECT_EQ(saved.width(), qRound(dialog->captureArea()->width() * 3.0));
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(reached([&] { return shown<GroupQrCodeDialog>(window.get()) == nullptr && !model->state().busy; }));
}

TEST_F(ChatGroupSettingsPlatformJourneyTest, AMemberSearchesTheHistoryReportsTheGroupAndLeavesIt)
{
    signInAs(kFirstPhone);
    ASSERT_TRUE(openConversation(kGroupSettingsPhotoKey));
    ChatGroupSettingsPage *page = openGroupSettings();
    ASSERT_TRUE(page);
    ChatGroupSettingsViewModel *model = page->viewModel();
    EXPECT_FALSE(model->state().isManager());
    ASSERT_TRUE(reached([&] {
        MineSettingRow *qr = shownWidget<MineSettingRow>(page, QStringLiteral("chat_group_settings_qr"));
        return qr && !qr->isTappable();
    }));
    screenshot(QStringLiteral("group-settings-member"));

    // "查找聊天记录": the search page of the group conversation finds the seeded history.
    tapSettingsAction(page, QStringLiteral("chat_group_settings_search"));
    ASSERT_TRUE(reached([&] { return shown<RecentMessageSearchPage>(window.get()) != nullptr; }));
    auto *search = shown<RecentMessageSearchPage>(window.get());
    auto *field = shownWidget<QLineEdit>(search, QStringLiteral("recent-search-field"));
    ASSERT_TRUE(field);
    typeWithInputMethod(field, QStringLiteral("山间"));
    ASSERT_TRUE(reached([&] {
        auto *results = shownWidget<QListView>(search, QStringLiteral("recent-search-results"));
        return results && results->model() && results->model()->rowCount() > 0;
    }));
    click(shownButtonNamed(search, QStringLiteral("nuvo-app-bar-leading")));
    ASSERT_TRUE(reached([&] { return shown<RecentMessageSearchPage>(window.get()) == nullptr; }));
    // The closed page goes with the event loop's deferred deletions, which a test's own loop passes do not run.
    ASSERT_TRUE(reached([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !model->actions().state().navigationRunning;
    }));

    // "投诉举报": a reason chosen and the report filed; the page closes.
    tapSettingsAction(page, QStringLiteral("chat_group_settings_report"));
    ASSERT_TRUE(reached([&] { return shown<ReportChatGroupPage>(window.get()) != nullptr; }));
    ReportChatGroupPage *report = shown<ReportChatGroupPage>(window.get());
    // A screenshot chosen from the disk is sent under its own name, the last segment of its local path.
    QTemporaryDir shots;
    const QString shot = paintSettingsPicture(shots, QStringLiteral("群聊截图.png"), QColor(0x55, 0x66, 0x77));
    click(report->form()->addButton());
    chooseSettingsFile(shot);
    ASSERT_TRUE(reached([&] { return report->viewModel()->state().evidence.size() == 1; }));
    EXPECT_EQ(report->viewModel()->state().evidence.first().fileName, QStringLiteral("群聊截图.png"));
    ASSERT_TRUE(reached([&] { return report->form()->reasonButtons().size() == 5 && report->form()->isVisible(); }));
    report->form()->reasonButtons().at(2)->click();
    ASSERT_TRUE(reached([&] { return report->form()->submitButton()->isEnabled(); }));
    screenshot(QStringLiteral("group-report"));
    click(report->form()->submitButton());
    ASSERT_TRUE(reached([&] { return shown<ReportChatGroupPage>(window.get()) == nullptr && !model->actions().state().navigationRunning; }));

    // "退出群聊", confirmed: the settings close.
    tapSettingsAction(page, QStringLiteral("chat_group_settings_exit"));
    ASSERT_TRUE(reached([&] { return shownButton(window.get(), QStringLiteral("确定")) != nullptr; }));
    click(shownButton(window.get(), QStringLiteral("确定")));
    ASSERT_TRUE(reached([&] { return !qobject_cast<ChatGroupSettingsPage *>(router()->currentPage()); }));
}

} // namespace
} // namespace e2e
