// Sharing in the running application against the local platform: a post's share sheet copies its link, sends it
// into a friend's chat (where the friend's own instance shows it as a share card) and saves its poster; a share
// link opened while signed out waits behind the login page and opens its post once the user signed in.
#include "e2e/platform/chat_platform_journey.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_secondary_tab_bar.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/share/share_choice_sheet.h"
#include "components/share/share_recipient_list.h"
#include "components/share/share_recipient_list_model.h"
#include "constants/routes/app_routes.h"
#include "pages/auth/login_page.h"
#include "pages/home/home_page.h"
#include "pages/post/post_detail_page.h"
#include "pages/share/in_app_share_picker_page.h"
#include "pages/share/share_poster_preview_page.h"
#include "platform/clipboard/app_clipboard.h"
#include "routes/router_providers.h"
#include "stores/navigation/pending_share_link.h"
#include "viewmodels/home/home_page_state.h"
#include "viewmodels/post/post_detail_page_state.h"
#include "viewmodels/share/share_poster_view_model.h"

#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

namespace e2e {
namespace {

// A link 林小雨 shared of the sample world's first post before; a fresh world resolves it.
const QString kSampleShareToken = QStringLiteral("xiaoyu-shares-siguniang-dawn-post-1-sample0");
constexpr qint64 kSampleSharePostId = 1;

class SharePlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // Screenshots at the phone's default size and at 1440 x 900.
    SharePlatformJourneyTest() { shotSizes = kJourneyShotSizes; }

    void TearDown() override
    {
        other.reset();
        ChatPlatformJourneyTest::TearDown();
    }

    // A second instance of the app with stores of its own, as the two clients' journey starts it.
    void startOther()
    {
        const QString path = otherDirectory.filePath(QStringLiteral("preferences.json"));
        other = AppEntry::start(StartupDependencies::overStores(
            [path] { return std::shared_ptr<PreferencesStore>(JsonFilePreferencesStore::openOrReset(path)); },
            otherSecure));
        other->resize(440, 800);
    }

    // Runs the driver's steps on the other instance.
    void onOther(const std::function<void()> &steps)
    {
        std::swap(window, other);
        steps();
        std::swap(window, other);
    }

    [[nodiscard]] PostDetailPage *loadedPost() const
    {
        auto *page = qobject_cast<PostDetailPage *>(router()->currentPage());
        return page && page->state()->state().status == PostDetailSnapshot::Status::loaded ? page : nullptr;
    }

    // The shown widget of that type in any window of the app (sheets and pages may stand over the main window).
    template<typename W>
    [[nodiscard]] W *anyShown() const
    {
        if (W *found = shown<W>(window.get()))
            return found;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top == other.get())
                continue;
            if (auto *widget = qobject_cast<W *>(top); widget && widget->isVisible())
                return widget;
            if (W *found = top->isVisible() ? shown<W>(top) : nullptr)
                return found;
        }
        return nullptr;
    }

    // A button with this text (or, for a button drawing its label itself, this accessible name) shown in any
    // window of this instance.
    [[nodiscard]] QAbstractButton *anyShownButton(const QString &text) const
    {
        QList<QWidget *> roots { window.get() };
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != other.get() && top != window.get() && top->isVisible())
                roots << top;
        }
        for (QWidget *root : roots) {
            for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
                if (button->isVisible() && (button->text() == text || button->accessibleName() == text))
                    return button;
            }
        }
        return nullptr;
    }

    [[nodiscard]] static QString toastText()
    {
        NuvoToastMessage *toast = NuvoToast::current();
        return toast ? toast->message() : QString();
    }

    // From the post page, "更多" then "分享帖子": the share sheet once it is shown.
    ShareChoiceSheet *openShareSheet(PostDetailPage *page)
    {
        click(page->moreButton());
        if (!reached([&] { return anyShownButton(QStringLiteral("分享帖子")) != nullptr; }))
            return nullptr;
        click(anyShownButton(QStringLiteral("分享帖子")));
        return reached([&] { return anyShown<ShareChoiceSheet>() != nullptr; }) ? anyShown<ShareChoiceSheet>() : nullptr;
    }

    // Types the path into the save dialog the app opened and presses Enter, as a user does.
    void saveAs(const QString &path)
    {
        QFileDialog *dialog = nullptr;
        ASSERT_TRUE(reached([&] { return (dialog = anyShown<QFileDialog>()) != nullptr; }));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        // The app suggests the poster's own name.
        EXPECT_TRUE(name->text().startsWith(QStringLiteral("marovane_post_"))) << name->text().toStdString();
        name->setFocus();
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
        ASSERT_TRUE(reached([&] { return anyShown<QFileDialog>() == nullptr; }));
    }

    QTemporaryDir otherDirectory;
    std::shared_ptr<InMemorySecureStore> otherSecure = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<QWidget> other;
};

// 林小雨 opens a post of her home feed and shares it: the link is copied, sent to 陈一舟, whose instance shows it as
// a share card in their chat, and the post's poster is saved as a 1080 x 1440 PNG.
TEST_F(SharePlatformJourneyTest, APostIsCopiedSentToAFriendsChatAndSavedAsAPoster)
{
    signInAs(kFirstPhone);
    HomePage *home = nullptr;
    ASSERT_TRUE(reached([&] {
        home = shown<HomePage>(window.get());
        return home && home->pageState()->state().hasContent() && home->postList()->model()->rowCount() > 0;
    }));
    const QRect card = home->postList()->visualRect(home->postList()->model()->index(0, 0));
    QTest::mouseClick(home->postList()->viewport(), Qt::LeftButton, {}, QPoint(card.center().x(), card.top() + card.height() / 2));
    ASSERT_TRUE(reached([&] { return loadedPost() != nullptr; }));
    PostDetailPage *post = loadedPost();
    const QString title = post->state()->state().post->title;

    // Copy: the server's link on the clipboard, and the toast.
    ShareChoiceSheet *sheet = openShareSheet(post);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tile(ShareChoice::link), nullptr); // no WeChat on this desktop
    screenshot(QStringLiteral("share-sheet"));
    click(sheet->tile(ShareChoice::copy));
    ASSERT_TRUE(reached([&] { return toastText() == QStringLiteral("链接已复制"); }));
    const QString url = AppClipboard::text();
    EXPECT_TRUE(url.startsWith(platform.origin() + QStringLiteral("/s/"))) << url.toStdString();

    // Send to a friend: the "好友" tab, 陈一舟's row, "发送" in the confirmation.
    sheet = openShareSheet(post);
    ASSERT_TRUE(sheet);
    click(sheet->tile(ShareChoice::chat));
    ASSERT_TRUE(reached([&] { return anyShown<InAppSharePickerPage>() != nullptr; }));
    InAppSharePickerPage *picker = anyShown<InAppSharePickerPage>();
    click(picker->tabs()->tabBar()->strip()->tab(1)); // "好友"
    ShareRecipientList *friends = picker->friendList();
    const auto friendRow = [&] {
        const QList<ShareRecipientRow> &rows = friends->model()->rows();
        for (int row = 0; row < rows.size(); ++row) {
            if (rows[row].recipient.key == ImConversationKey::c2c(kYizhouImId))
                return row;
        }
        return -1;
    };
    ASSERT_TRUE(reached([&] { return friends->listView()->isVisible() && friendRow() >= 0; }));
    ASSERT_TRUE(reached([] { return NuvoToast::current() == nullptr; })); // the copy's toast has gone
    screenshot(QStringLiteral("share-picker"));
    const QRect rect = friends->listView()->visualRect(friends->model()->index(friendRow()));
    QTest::mouseClick(friends->listView()->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_TRUE(reached([&] { return picker->confirmation() && anyShownButton(QStringLiteral("发送")) != nullptr; }));
    click(anyShownButton(QStringLiteral("发送")));
    ASSERT_TRUE(reached([&] { return toastText() == QStringLiteral("已发送"); }));
    ASSERT_TRUE(reached([&] { return anyShown<InAppSharePickerPage>() == nullptr; }));

    // The poster: saved where the user types, under the name the app suggests.
    sheet = openShareSheet(post);
    ASSERT_TRUE(sheet);
    click(sheet->tile(ShareChoice::poster));
    ASSERT_TRUE(reached([&] { return anyShown<SharePosterPreviewPage>() != nullptr; }));
    SharePosterPreviewPage *poster = anyShown<SharePosterPreviewPage>();
    ASSERT_TRUE(reached([] { return NuvoToast::current() == nullptr; })); // the send's toast has gone
    screenshot(QStringLiteral("share-poster"));
    click(poster->saveButton());
    const QString file = directory.filePath(QStringLiteral("poster.png"));
    ASSERT_NO_FATAL_FAILURE(saveAs(file));
    ASSERT_TRUE(reached([&] { return poster->statusLabel()->text() == QStringLiteral("已保存图片文件"); }));
    EXPECT_EQ(toastText(), QStringLiteral("已保存图片文件"));
    const QImage saved(file);
    EXPECT_EQ(saved.size(), QSize(1080, 1440));
    if (const QString folder = qEnvironmentVariable("MAROVANE_SHOTS_DIR"); !folder.isEmpty())
        QFile::copy(file, folder + QStringLiteral("/share-poster-saved.png"));
    poster->back();
    ASSERT_TRUE(reached([&] { return anyShown<SharePosterPreviewPage>() == nullptr && loadedPost() == post; }));

    // 陈一舟's own instance: the link in his chat with her, drawn as a share card.
    startOther();
    onOther([&] {
        signInToHome(kSecondPhone, kSamplePassword);
        ConversationPage *chat = openConversation(QStringLiteral("c2c:") + kXiaoyuImId);
        ASSERT_TRUE(chat);
        // Each share makes a link of its own: hers is the newest link of hers in the chat.
        const auto sharedLink = [&]() -> const ImMessage * {
            const QList<ImMessage> &messages = chat->state().history().state().messages;
            for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
                if (!it->isMine && it->text.startsWith(platform.origin() + QStringLiteral("/s/")))
                    return &*it;
            }
            return nullptr;
        };
        ASSERT_TRUE(reached([&] { return sharedLink() != nullptr; }));
        EXPECT_NE(sharedLink()->text, url); // not the link copied before
        const QString identity = imMessageIdentity(*sharedLink());
        ASSERT_TRUE(reached([&] {
            const MessageRowLayout *layout = rowLayout(chat, identity);
            return layout && !layout->share.isNull() && layout->shareContent.title == title;
        })) << [&] {
            const MessageRowLayout *layout = rowLayout(chat, identity);
            return !layout ? std::string("no layout")
                           : QStringLiteral("share=%1 title=%2 token=%3 text=%4")
                                 .arg(layout->share.isNull())
                                 .arg(layout->shareContent.title, layout->shareFetchToken, sharedLink()->text)
                                 .toStdString();
        }();
        screenshot(QStringLiteral("share-card-received"));
    });
}

// "/s/<token>" opened signed out shows the login page and keeps the token; after the sign-in the app opens the
// shared post and the token is spent.
TEST_F(SharePlatformJourneyTest, AShareLinkOpenedSignedOutOpensItsPostAfterSignIn)
{
    start();
    window->resize(440, 800);
    LoginPage *login = reachLogin();
    ASSERT_TRUE(login);
    router()->go(AppRoutes::shareDeepLinkPath(kSampleShareToken));
    const std::shared_ptr<PendingShareLink> pending = container().read(pendingShareLinkProvider);
    ASSERT_TRUE(reached([&] { return pending->token() == kSampleShareToken && shown<LoginPage>(window.get()) != nullptr; }));

    login = shown<LoginPage>(window.get());
    QTest::keyClicks(login->phoneField()->lineEdit(), kFirstPhone);
    QTest::keyClicks(login->credentialField()->lineEdit(), kSamplePassword);
    click(login->agreement()->toggle());
    click(shownButton(login, QStringLiteral("登录")));
    ASSERT_TRUE(reached([&] { return loadedPost() != nullptr; })) << router()->currentLocation().toStdString();
    EXPECT_EQ(loadedPost()->state()->state().post->id, kSampleSharePostId);
    EXPECT_FALSE(pending->token().has_value());
    // The share page replaced itself: back leaves the post, not to the share page.
    EXPECT_FALSE(router()->currentLocation().startsWith(QStringLiteral("/s/")));
}

} // namespace
} // namespace e2e
