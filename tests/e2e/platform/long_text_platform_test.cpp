// Long texts without a break point in the real app against the local platform. Each is written through the app's
// own flow (or, where another user writes it, over the platform's routes as that user's device): 2,000 characters
// of Latin runs longer than any line with Chinese between them, or as many as the flow takes (a comment 1,000, a
// group notice 500, a creator's introduction 200, a bio 240). Every screen that shows one wraps it inside the word
// that does not fit: its label or bubble stays inside the window at 440 and at 1440 px, is as tall as all its
// lines, and its end is reached by scrolling.
#include "e2e/platform/group_settings_journey.h"

#include "api/notification/notification_records.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_message_row_delegate.h"
#include "components/creator/creator_profile_header.h"
#include "components/mine/mine_creator_center.h"
#include "components/mine/profile_text_edit_sheet.h"
#include "components/notification/notification_list_model.h"
#include "components/post/post_comment_composer.h"
#include "components/post/post_comment_delegate.h"
#include "components/post/post_comment_list_model.h"
#include "components/post/post_comment_list_view.h"
#include "constants/routes/app_routes.h"
#include "pages/companion/companion_messages_page.h"
#include "pages/creator/creator_detail_page.h"
#include "pages/membership/membership_support_detail_page.h"
#include "pages/membership/membership_support_form_page.h"
#include "pages/messages/chat_group_detail_page.h"
#include "pages/messages/chat_group_settings_page.h"
#include "pages/mine/creator_access_gate.h"
#include "pages/mine/creator_homepage_page.h"
#include "pages/mine/edit_profile_page.h"
#include "pages/mine/mine_page.h"
#include "pages/post/post_detail_page.h"
#include "pages/user/public_user_profile_page.h"
#include "viewmodels/creator/creator_homepage_editor_view_model.h"
#include "viewmodels/membership/membership_support_detail_state.h"
#include "viewmodels/membership/membership_support_form_controller.h"
#include "viewmodels/membership/membership_support_form_state.h"
#include "viewmodels/messages/chat_group_settings_view_model.h"
#include "viewmodels/mine/edit_profile_view_model.h"
#include "viewmodels/post/post_comments_controller.h"
#include "viewmodels/post/post_detail_page_state.h"
#include "viewmodels/user/public_user_profile_view_model.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextDocument>
#include <QToolButton>

namespace e2e {
namespace {

const QString kLongTextBooking = QStringLiteral("cb-6401");
const QString kLongTextStaffPhone = QStringLiteral("13800000006");
const QString kLongTextSupportRequest = QStringLiteral("sr-10001-0002");
const QString kLongTextCreatorPhone = QStringLiteral("13800000004");
constexpr qint64 kLongTextCreatorId = 10004;
constexpr qint64 kLongTextXiaoyuId = 10001;
constexpr qint64 kLongTextYizhouPostId = 41;
constexpr qint64 kLongTextDinnerGroupId = 302;
const QString kLongTextDinnerKey = QStringLiteral("group:@TGS#302");
const QString kLongTextYizhouKey = QStringLiteral("c2c:u10002");

// A text of `length` characters without a space or a mark to break at: the lead that names it, then runs of 150
// Latin letters (wider than any line at any window size) between Chinese, ending in "END".
QString unbrokenText(const QString &lead, int length = 2000)
{
    QString text = lead;
    for (int run = 0; text.size() < length; ++run)
        text += QString(150, QChar(char16_t(u'a' + run % 26))) + QStringLiteral("长文不换行");
    text.truncate(length - 3);
    return text + QStringLiteral("END");
}

// The lines the text takes at least at that width in the 14 px body text of the lists: its natural width over the
// line's.
int naturalLines(const QString &text, int width)
{
    QFont font;
    font.setPixelSize(14);
    return int(QFontMetricsF(font).horizontalAdvance(text) / std::max(1, width));
}

class LongTextPlatformJourneyTest : public GroupSettingsJourneyTest {
protected:
    LongTextPlatformJourneyTest()
    {
        beforeEachShot = [this](QSize size) { askedWidth = size.width(); };
    }

    // A screenshot at each size, after which the window is back at the phone's width signInAs() gave it.
    void shoot(const QString &name, const JourneyShot &shot = {})
    {
        screenshot(name, shot);
        askedWidth = 440;
    }

    // The window keeps the width it was given: no text asks it to be wider.
    void expectWindowAsAsked() const { EXPECT_EQ(window->width(), askedWidth) << "the window was asked for " << askedWidth; }

    // Goes to the location and gives the page of type P it shows.
    template<typename P> P *openPage(const QString &location)
    {
        const QPointer<QWidget> before = router()->currentPage();
        router()->go(location);
        EXPECT_TRUE(reached([&] {
            QWidget *page = router()->currentPage();
            return page != before && qobject_cast<P *>(page) && page->isVisible() && router()->currentLocation() == location;
        })) << location.toStdString();
        return qobject_cast<P *>(router()->currentPage());
    }

    // The page on screen as a W, also when a creator's access gate shows it.
    template<typename W> [[nodiscard]] W *currentPageAs() const
    {
        QWidget *page = router()->currentPage();
        if (auto *gate = qobject_cast<CreatorAccessGate *>(page))
            return gate->current() == gate->child() ? qobject_cast<W *>(gate->child()) : nullptr;
        return qobject_cast<W *>(page);
    }

    // A fresh start of the app signed in as another account.
    void switchTo(const QString &phone)
    {
        stop();
        secure = std::make_shared<InMemorySecureStore>();
        QFile::remove(directory.filePath(QStringLiteral("preferences.json")));
        signInAs(phone);
    }

    // Taps the shown widget until the condition holds; a tap the double-tap guard absorbed is tapped again, no
    // sooner than 3 s after the last one.
    [[nodiscard]] bool tapUntil(const std::function<QWidget *()> &target, const std::function<bool()> &condition)
    {
        QElapsedTimer sinceTap;
        return reached([&] {
            if (condition())
                return true;
            QWidget *widget = target();
            if (widget && widget->isVisible() && widget->isEnabled() && (!sinceTap.isValid() || sinceTap.hasExpired(3000))) {
                QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
                sinceTap.start();
            }
            return false;
        });
    }

    // The shown label anywhere in the app (pages, sheets, dialogs) whose text, or the characters its markup shows,
    // holds the text.
    static QLabel *labelReading(const QString &text)
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *label = qobject_cast<QLabel *>(widget);
            if (!label || !label->isVisible())
                continue;
            if (label->textFormat() == Qt::PlainText ? label->text().contains(text) : [&] {
                    QTextDocument document;
                    document.setHtml(label->text());
                    return document.toPlainText().contains(text);
                }())
                return label;
        }
        return nullptr;
    }

    // Waits until the page on screen has come to rest at the window's left edge at the window's width (a page
    // pushed or popped slides in) and no toast lies over it.
    void waitForRestingPage() const
    {
        expectWindowAsAsked();
        EXPECT_TRUE(reached([&] {
            QWidget *page = router()->currentPage();
            NuvoToastMessage *toast = NuvoToast::current();
            return page && page->isVisible() && page->mapTo(window.get(), QPoint()).x() == 0 && page->width() == window->width()
                && (!toast || !toast->isVisible());
        }));
    }

    // The scroll area the widget scrolls in, or null.
    static QScrollArea *scrollAreaOf(QWidget *widget)
    {
        for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(widget))
                return area;
        }
        return nullptr;
    }

    // The label of the text is read whole at the window's size: inside the window across, as tall as its lines at
    // its width (at least the text's natural width over its own, in lines), and scrolled so that its last line shows.
    void expectLabelReadable(const QString &text, int maxLines = 0)
    {
        waitForRestingPage();
        QLabel *label = nullptr;
        ASSERT_TRUE(reached([&] { return (label = labelReading(text)) != nullptr; })) << text.left(40).toStdString();
        SCOPED_TRACE(QStringLiteral("%1 at %2 px").arg(label->objectName()).arg(window->width()).toStdString());
        testsupport::runUntilSettled();
        const QRect box(label->mapTo(window.get(), QPoint()), label->size());
        EXPECT_GE(box.left(), 0);
        EXPECT_LE(box.right(), window->width() - 1);
        const int lineSpacing = label->fontMetrics().lineSpacing();
        const int lines = int(QFontMetricsF(label->font()).horizontalAdvance(text) / std::max(1, label->contentsRect().width()));
        if (maxLines > 0) {
            // A text cut to its lines by design (a bio beside the avatar) fills them.
            EXPECT_GE(label->height(), std::min(lines, maxLines) * lineSpacing - 1);
            return;
        }
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_GE(label->height(), lines * lineSpacing * 9 / 10);
        if (QScrollArea *area = scrollAreaOf(label)) {
            const QPoint end = label->mapTo(area->widget(), QPoint(0, label->height() - 1));
            EXPECT_LE(end.y(), area->widget()->height());
            area->ensureVisible(end.x(), end.y(), 0, 16);
            EXPECT_TRUE(reached([&] {
                const QPoint shown = label->mapTo(area->viewport(), QPoint(0, label->height() - 1));
                return area->viewport()->rect().contains(shown);
            }));
        }
    }

    // A screenshot at each size once the label of the text is read whole there.
    JourneyShot labelShot(const QString &text, int maxLines = 0)
    {
        JourneyShot shot;
        shot.arrange = [this, text, maxLines] { expectLabelReadable(text, maxLines); };
        return shot;
    }

    // The conversation's bubble of the text is inside the timeline, holds all its lines (many of them in a bubble
    // of at most 240 px), and its row holds the bubble.
    void expectBubbleReadable(ConversationPage *page, const QString &text)
    {
        waitForRestingPage();
        const ImMessage *message = nullptr;
        ASSERT_TRUE(reached([&] { return (message = messageWithText(page, text)) && rowLayout(page, imMessageIdentity(*message)); }));
        const QString identity = imMessageIdentity(*message);
        MessageTimelineView *timeline = page->timeline();
        const QModelIndex index = timeline->timelineModel()->index(timeline->timelineModel()->rowOfIdentity(identity));
        const MessageRowLayout *layout = rowLayout(page, identity);
        ASSERT_TRUE(layout && layout->text);
        SCOPED_TRACE(QStringLiteral("bubble at %1 px").arg(window->width()).toStdString());
        EXPECT_GE(layout->bubble.left(), 0);
        EXPECT_LE(layout->bubble.right(), timeline->viewport()->width() - 1);
        const QSizeF size = layout->text->size();
        EXPECT_LE(size.width(), layout->bubble.width());
        EXPECT_GE(layout->bubble.height(), int(size.height()));
        EXPECT_GE(timeline->visualRect(index).height(), layout->bubble.bottom());
        EXPECT_GT(size.height(), 40 * QFontMetrics(QApplication::font()).lineSpacing());
    }

    // The thread's row of the text: its bubble stays in the row's share of the list, holds all its lines, and the
    // row is as tall as its layout; scrolled to, its end shows.
    void expectServiceMessageReadable(CompanionMessagesPage *page, const QString &text)
    {
        waitForRestingPage();
        NuvoListView *list = page->threadList();
        ASSERT_TRUE(list && list->model());
        QModelIndex index;
        for (int row = 0; row < list->model()->rowCount() && !index.isValid(); ++row) {
            const QModelIndex at = list->model()->index(row, 0);
            const QVariant content = at.data(CompanionMessageRowDelegate::ContentRole);
            if (content.isValid() && content.value<CompanionMessageRowContent>().text == text)
                index = at;
        }
        ASSERT_TRUE(index.isValid()) << text.left(40).toStdString();
        const auto content = index.data(CompanionMessageRowDelegate::ContentRole).value<CompanionMessageRowContent>();
        const CompanionMessageRowDelegate delegate;
        const QRect rect = list->visualRect(index);
        const auto layout = delegate.layoutFor(rect, content);
        EXPECT_GE(layout.bubble.left(), 0);
        EXPECT_LE(layout.bubble.right(), list->viewport()->width() - 1);
        EXPECT_GE(rect.height(), layout.height);
        EXPECT_GE(layout.text.height(), naturalLines(text, layout.text.width()) * 14);
        list->scrollTo(index, QAbstractItemView::PositionAtBottom);
        EXPECT_TRUE(reached([&] { return list->viewport()->rect().contains(list->visualRect(index).bottomLeft()); }));
    }

    // The comment's row of the post: unfolded by its "展开" toggle, inside the list and taller than its lines.
    void expectCommentReadable(PostDetailPage *page, const QString &text)
    {
        waitForRestingPage();
        PostCommentListView *list = page->commentList();
        const auto rowOfText = [&] {
            for (int row = 0; row < list->commentModel()->rowCount(); ++row)
                if (list->commentModel()->rowAt(row).comment.content == text)
                    return row;
            return -1;
        };
        ASSERT_TRUE(reached([&] { return rowOfText() >= 0; }));
        const int row = rowOfText();
        if (!list->commentModel()->rowAt(row).textExpanded) {
            // The toggle under the folded lines.
            list->scrollTo(list->commentModel()->index(row), QAbstractItemView::PositionAtTop);
            testsupport::runUntilSettled();
            const QRect rect = list->visualRect(list->commentModel()->index(row));
            QPoint toggle;
            for (int y = rect.top(); y <= rect.bottom() && toggle.isNull(); y += 2)
                for (int x = rect.left(); x <= rect.right() && toggle.isNull(); x += 4)
                    if (list->commentDelegate()->hitAt(row, rect, QPoint(x, y)) == PostCommentDelegate::Hit::textToggle)
                        toggle = QPoint(x + 2, y + 1);
            ASSERT_FALSE(toggle.isNull());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, toggle);
            ASSERT_TRUE(reached([&] { return rowOfText() >= 0 && list->commentModel()->rowAt(rowOfText()).textExpanded; }));
        }
        testsupport::runUntilSettled();
        const QModelIndex index = list->commentModel()->index(rowOfText());
        const QRect rect = list->visualRect(index);
        SCOPED_TRACE(QStringLiteral("comment at %1 px").arg(window->width()).toStdString());
        EXPECT_GE(rect.left(), 0);
        EXPECT_LE(rect.right(), list->viewport()->width() - 1);
        EXPECT_GE(rect.height(), naturalLines(text, rect.width()) * 14);
        list->scrollTo(index, QAbstractItemView::PositionAtBottom);
        EXPECT_TRUE(reached([&] { return list->viewport()->rect().contains(list->visualRect(index).bottomLeft()); }));
    }

    // The width the window was last given: signInAs() gives 440, each screenshot its sizes.
    int askedWidth = 440;
};

// 林小雨 sends a 2,000-character text to 陈一舟 and to the group 周末约饭, writes one in a booking's service messages
// (where 旅行者苏苏 answers with one from her device) and adds one to a support question; each bubble and the
// question's detail show all their lines.
TEST_F(LongTextPlatformJourneyTest, ChatBubblesServiceMessagesAndASupportQuestionWrapTheirLongTexts)
{
    signInAs(kFirstPhone);

    // Typed in the composer and sent with Enter, to 陈一舟 and to the group.
    for (const auto &[key, lead] : { std::pair(kLongTextYizhouKey, QStringLiteral("c2c")), std::pair(kLongTextDinnerKey, QStringLiteral("group")) }) {
        const QString text = unbrokenText(lead);
        ConversationPage *page = openConversation(key);
        ASSERT_TRUE(page) << key.toStdString();
        testsupport::commitWithInputMethod(page->composer()->input(), text);
        QTest::keyClick(page->composer()->input(), Qt::Key_Return);
        ASSERT_TRUE(reached([&] { return showsSent(page, text); }, kChatStep));
        JourneyShot shot;
        shot.arrange = [&] { expectBubbleReadable(page, text); };
        shot.arrange();
        shoot(QStringLiteral("long-text-") + lead, shot);
        (void)router()->pop();
    }

    // "服务沟通": her message, and the staff member's answer from another device, brought in by "刷新消息".
    const QString serviceText = unbrokenText(QStringLiteral("service"));
    const QString answerText = unbrokenText(QStringLiteral("answer"));
    auto *service = openPage<CompanionMessagesPage>(AppRoutes::companionMessagesPath(kLongTextBooking));
    ASSERT_TRUE(service);
    ASSERT_TRUE(reached([&] { return service->thread()->shown() == CompanionAsyncView::Shown::content && service->sendButton()->isEnabled(); }));
    service->composer()->setFocus();
    service->composer()->insertPlainText(serviceText);
    click(service->sendButton());
    ASSERT_TRUE(reached([&] { return service->composer()->toPlainText().isEmpty() && service->thread()->shown() == CompanionAsyncView::Shown::content; }));
    const Json answer = platformRequest("POST", QStringLiteral("/api/v1/companion/bookings/%1/messages").arg(kLongTextBooking),
        Json { { "text", answerText.toStdString() } }, signedInToken(kLongTextStaffPhone));
    ASSERT_EQ(answer.value("code", -1), 0) << answer.dump();
    click(service->findChild<QToolButton *>(QStringLiteral("companion-messages-refresh")));
    ASSERT_TRUE(reached([&] {
        NuvoListView *list = service->threadList();
        for (int row = 0; list && list->model() && row < list->model()->rowCount(); ++row) {
            const QVariant content = list->model()->index(row, 0).data(CompanionMessageRowDelegate::ContentRole);
            if (content.isValid() && content.value<CompanionMessageRowContent>().text == answerText)
                return true;
        }
        return false;
    }));
    JourneyShot serviceShot;
    serviceShot.arrange = [&] {
        expectServiceMessageReadable(service, serviceText);
        expectServiceMessageReadable(service, answerText);
    };
    serviceShot.arrange();
    shoot(QStringLiteral("long-text-service-messages"), serviceShot);

    // "补充说明" to the question the service asked about: the detail shows it whole.
    const QString supplementText = unbrokenText(QStringLiteral("support"));
    auto *detail = openPage<MembershipSupportDetailPage>(AppRoutes::membershipSupportRequestPath(kLongTextSupportRequest));
    ASSERT_TRUE(detail);
    ASSERT_TRUE(reached([&] { return detail->controller()->state().confirmed && !detail->controller()->state().loading; }));
    const QString appendLabel = QStringLiteral("补充说明 · ") + kLongTextSupportRequest;
    ASSERT_TRUE(tapUntil([&]() -> QWidget * {
        for (QPushButton *button : detail->findChildren<QPushButton *>())
            if (button->isVisible() && button->text() == appendLabel)
                return button;
        return nullptr;
    }, [&] { return qobject_cast<MembershipSupportFormPage *>(router()->currentPage()) != nullptr; }));
    auto *form = qobject_cast<MembershipSupportFormPage *>(router()->currentPage());
    ASSERT_TRUE(reached([&] { return form->state().controller().requestReady() && !form->state().controller().loading(); }));
    form->messageField()->setFocus();
    form->messageField()->insertPlainText(supplementText);
    QPushButton *submit = nullptr;
    ASSERT_TRUE(reached([&] {
        submit = form->findChild<QPushButton *>(QStringLiteral("support-form-submit"));
        return submit && submit->isVisible() && submit->isEnabled();
    }));
    click(submit);
    ASSERT_TRUE(reached([&] { return router()->currentPage() == detail; }));
    ASSERT_TRUE(reached([&] { return detail->controller()->state().confirmed && !detail->controller()->state().loading; }));
    expectLabelReadable(supplementText);
    shoot(QStringLiteral("long-text-support-question"), labelShot(supplementText));
}

// 林小雨 comments on 陈一舟's post and writes a bio of its full 240 characters; 陈一舟 finds the comment's
// notification in the notification center, her bio on her profile (cut to its two lines there), and publishes a
// group notice of 500 characters that the group's detail page shows whole.
TEST_F(LongTextPlatformJourneyTest, CommentsNotificationsBiosAndGroupNoticesWrapTheirLongTexts)
{
    signInAs(kFirstPhone);

    const QString commentText = unbrokenText(QStringLiteral("comment"), 1000);
    auto *post = openPage<PostDetailPage>(AppRoutes::postDetailPath(kLongTextYizhouPostId));
    ASSERT_TRUE(post);
    ASSERT_TRUE(reached([&] { return post->state()->state().status == PostDetailSnapshot::Status::loaded && !post->state()->comments()->state().loadingComments; }));
    testsupport::commitWithInputMethod(post->composer()->field(), commentText);
    click(post->composer()->sendButton());
    ASSERT_TRUE(reached([&] { return post->composer()->text().isEmpty(); }));
    JourneyShot commentShot;
    commentShot.arrange = [&] { expectCommentReadable(post, commentText); };
    commentShot.arrange();
    shoot(QStringLiteral("long-text-comment"), commentShot);
    router()->go(QStringLiteral("/mine"));
    ASSERT_TRUE(reached([&] { return qobject_cast<MinePage *>(router()->currentPage()) && shown<MainShell>(window.get()); }));

    // "编辑个人资料": the bio of as many characters as it takes, then the mine tab's header shows it.
    const QString bioText = unbrokenText(QStringLiteral("bio"), 240);
    ASSERT_TRUE(tapUntil([&] { return shownAnywhere(QStringLiteral("mine-edit-profile-entry")); },
        [&] { return qobject_cast<EditProfilePage *>(router()->currentPage()) != nullptr; }));
    auto *edit = qobject_cast<EditProfilePage *>(router()->currentPage());
    ProfileTextEditSheet *sheet = nullptr;
    ASSERT_TRUE(tapUntil([&] { return shownAnywhere(QStringLiteral("edit-profile-row-bio")); },
        [&] { return (sheet = shown<ProfileTextEditSheet>(window.get())) != nullptr; }));
    sheet->textField()->clear();
    testsupport::commitWithInputMethod(sheet->textField(), bioText);
    click(sheet->confirmButton());
    ASSERT_TRUE(reached([&] { return edit->viewModel()->state().draft.bio == bioText && edit->saveAction()->isEnabled(); }));
    click(edit->saveAction());
    ASSERT_TRUE(reached([&] { return qobject_cast<MinePage *>(router()->currentPage()) != nullptr; }));
    expectLabelReadable(bioText, 2);
    shoot(QStringLiteral("long-text-mine-bio"), labelShot(bioText, 2));

    switchTo(kSecondPhone);
    // The notification of the comment, its excerpt cut to the row's lines with an ellipsis, inside the list.
    ChatsTab *chats = openMessagesTab();
    ASSERT_TRUE(chats);
    NotificationCenterPage *center = openNotificationCenter(chats);
    ASSERT_TRUE(center);
    const QString excerpt = commentText.left(20);
    QAbstractItemView *list = center->listView();
    const auto noticeRow = [&] {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QVariant item = list->model()->index(row, 0).data(NotificationListModel::ItemRole);
            if (item.canConvert<NotificationItem>() && item.value<NotificationItem>().summary.contains(excerpt))
                return row;
        }
        return -1;
    };
    ASSERT_TRUE(reached([&] { return noticeRow() >= 0; }));
    JourneyShot centerShot;
    centerShot.arrange = [&] {
        waitForRestingPage();
        const QRect rect = list->visualRect(list->model()->index(noticeRow(), 0));
        EXPECT_GE(rect.left(), 0);
        EXPECT_LE(rect.right(), list->viewport()->width() - 1);
        EXPECT_LE(list->viewport()->width(), window->width());
    };
    centerShot.arrange();
    shoot(QStringLiteral("long-text-notification-center"), centerShot);

    // Her profile: the bio in its two lines beside the avatar, inside the window.
    auto *profile = openPage<PublicUserProfilePage>(AppRoutes::publicUserProfilePath(kLongTextXiaoyuId));
    ASSERT_TRUE(profile);
    ASSERT_TRUE(reached([&] { return profile->model()->state().profile.has_value(); }));
    expectLabelReadable(bioText, 2);
    shoot(QStringLiteral("long-text-profile-bio"), labelShot(bioText, 2));

    // "群公告" of 周末约饭, which he owns, from the group's settings; the group's detail page shows it whole.
    const QString noticeText = unbrokenText(QStringLiteral("notice"), 500);
    router()->go(QStringLiteral("/messages"));
    ASSERT_TRUE(reached([&] { return shown<MainShell>(window.get()) != nullptr; }));
    ASSERT_TRUE(openConversation(kLongTextDinnerKey));
    ChatGroupSettingsPage *settings = openGroupSettings();
    ASSERT_TRUE(settings);
    tapSettingsRow(settings, QStringLiteral("chat_group_settings_notice"));
    QPlainTextEdit *notice = nullptr;
    ASSERT_TRUE(reached([&] { return (notice = shownWidget<QPlainTextEdit>(window.get(), QStringLiteral("edit_chat_group_notice_input"))) != nullptr; }));
    notice->selectAll();
    notice->setPlainText(noticeText);
    click(shownButtonNamed(window.get(), QStringLiteral("edit_chat_group_notice_confirm")));
    ASSERT_TRUE(reached([&] { return settings->viewModel()->state().detail->pinnedNotice == noticeText && !settings->viewModel()->state().busy; }));
    auto *groupDetail = openPage<ChatGroupDetailPage>(AppRoutes::chatGroupDetailPath(kLongTextDinnerGroupId));
    ASSERT_TRUE(groupDetail);
    expectLabelReadable(noticeText);
    shoot(QStringLiteral("long-text-group-notice"), labelShot(noticeText));
}

// 山野阿青 writes a creator's introduction of its full 200 characters in the homepage editor; the creator page shows
// it whole.
TEST_F(LongTextPlatformJourneyTest, ACreatorsIntroductionWrapsOnTheCreatorPage)
{
    signInAs(kLongTextCreatorPhone);
    const QString introText = unbrokenText(QStringLiteral("intro"), 200);
    openPrimaryTab(QStringLiteral("我的"));
    ASSERT_TRUE(tapUntil([&]() -> QWidget * {
        MineCreatorCenter *center = shown<MineCreatorCenter>(window.get());
        return center ? center->button(QStringLiteral("我的主页")) : nullptr;
    }, [&] { return currentPageAs<CreatorHomepagePage>() != nullptr; }));
    auto *editor = currentPageAs<CreatorHomepagePage>();
    CreatorHomepageEditorViewModel *model = editor->viewModel();
    ASSERT_TRUE(reached([&] { return model->state().record.hasValue() && !model->state().record.isLoading(); }));
    editor->introField()->clear();
    testsupport::commitWithInputMethod(editor->introField(), introText);
    ASSERT_TRUE(reached([&] { return model->state().intro == introText && editor->saveAction()->isEnabled(); }));
    click(editor->saveAction());
    ASSERT_TRUE(reached([&] { return !model->state().dirty() && !model->state().record.isLoading(); }));
    auto *creator = openPage<CreatorDetailPage>(AppRoutes::creatorDetailPath(kLongTextCreatorId));
    ASSERT_TRUE(creator);
    expectLabelReadable(introText);
    shoot(QStringLiteral("long-text-creator-intro"), labelShot(introText));
}

} // namespace
} // namespace e2e
