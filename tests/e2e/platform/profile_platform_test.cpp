// Public profiles in the real app against the local platform: a friend's profile from the avatar of their chat row
// (removing the friend), a stranger's from the avatar of their comment (a friend request, then a block), and a
// creator's from a post's author, which lands on the creator page.
#include "e2e/platform/flow_journey.h"

#include "components/common/nuvo_secondary_app_bar.h"
#include "components/friends/chat_profile_friend_button.h"
#include "components/friends/user_relationship_menu.h"
#include "components/post/post_comment_delegate.h"
#include "components/post/post_comment_list_model.h"
#include "components/post/post_comment_list_view.h"
#include "components/user/public_user_profile_facts.h"
#include "components/user/public_user_profile_header.h"
#include "pages/home/home_page.h"
#include "pages/messages/chats_list_delegate.h"
#include "pages/messages/chats_list_model.h"
#include "pages/messages/chats_list_view.h"
#include "pages/messages/chats_tab.h"
#include "pages/messages/messages_page.h"
#include "pages/post/post_detail_page.h"
#include "pages/user/public_user_profile_page.h"
#include "utils/json_read.h"
#include "viewmodels/home/home_page_state.h"
#include "viewmodels/post/post_comments_controller.h"
#include "viewmodels/post/post_detail_page_state.h"
#include "viewmodels/user/public_user_profile_view_model.h"

#include <QListView>
#include <QUuid>
#include <QPushButton>

namespace e2e {
namespace {

using namespace std::chrono_literals;

const QString kChefPhone = QStringLiteral("13800000005");

class ProfilePlatformJourneyTest : public FlowJourneyTest {
protected:
    // Screenshots at the window's own size and at 1440 by 900, each once the window has its width.
    ProfilePlatformJourneyTest()
    {
        shotSizes = { QSize(), QSize(1440, 900) };
        beforeEachShot = [this](QSize size) { waitFor([&] { return window->width() == size.width(); }); };
    }

    // The profile page on screen once its profile loaded.
    [[nodiscard]] PublicUserProfilePage *loadedProfile() const
    {
        auto *page = currentPage<PublicUserProfilePage>();
        return page && page->isVisible() && page->model()->state().profile ? page : nullptr;
    }

    ChatsTab *openMessagesTab()
    {
        openPrimaryTab(QStringLiteral("消息"));
        waitFor([&] { return shown<MessagesPage>(window.get()) && shown<MessagesPage>(window.get())->chatsTab(); });
        return shown<MessagesPage>(window.get())->chatsTab();
    }

    [[nodiscard]] static int rowOf(ChatsTab *chats, const QString &key)
    {
        for (int row = 0; row < chats->model().rowCount(); ++row) {
            if (chats->model().index(row).data(ChatsListModel::KeyRole).toString() == key)
                return row;
        }
        return -1;
    }

    [[nodiscard]] PostDetailPage *loadedPost() const
    {
        auto *page = currentPage<PostDetailPage>();
        return page && page->state()->state().status == PostDetailSnapshot::Status::loaded
                && !page->state()->comments()->state().loadingComments
            ? page
            : nullptr;
    }

    // The first post of the home feed, opened by a click on its card.
    PostDetailPage *openFirstHomePost()
    {
        waitFor([&] {
            HomePage *home = shown<HomePage>(window.get());
            return home && showsHome() && home->pageState()->state().hasContent() && home->postList()->model()->rowCount() > 0;
        });
        QListView *list = shown<HomePage>(window.get())->postList();
        const QRect card = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, card.center());
        waitFor([&] { return loadedPost() != nullptr; });
        return loadedPost();
    }

    // A click on the avatar of the comment by that user, wherever the comment list paints it.
    void clickCommentAvatar(PostDetailPage *page, qint64 authorId)
    {
        PostCommentListView *list = page->commentList();
        PostCommentListModel *model = list->commentModel();
        int row = -1;
        waitFor([&] {
            for (int r = 0; r < model->rowCount(); ++r) {
                const std::optional<CommentItem> comment = page->state()->comments()->findComment(
                    model->index(r).data(PostCommentListModel::CommentIdRole).toLongLong());
                if (comment && comment->author.id == authorId)
                    row = r;
            }
            return row >= 0;
        });
        list->scrollTo(model->index(row));
        testsupport::runUntilSettled(5s);
        const QRect rect = list->visualRect(model->index(row));
        for (int y = rect.top(); y < rect.bottom(); y += 2) {
            for (int x = rect.left(); x < rect.left() + 80; x += 2) {
                if (list->commentDelegate()->hitAt(row, rect, QPoint(x, y)) == PostCommentDelegate::Hit::avatar) {
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x + 4, y + 4));
                    return;
                }
            }
        }
        ADD_FAILURE() << "no avatar on the comment row";
    }

    // The relationship menu's entry, chosen as a user does, and the confirmation's button.
    void chooseFromMenu(PublicUserProfilePage *page, const QString &entry, const QString &confirm)
    {
        ASSERT_TRUE(page->relationshipMenu());
        QTest::mouseClick(page->relationshipMenu(), Qt::LeftButton);
        QAbstractButton *row = nullptr;
        waitFor([&] {
            for (QAbstractButton *button : window->findChildren<QPushButton *>()) {
                if (button->isVisible() && button->accessibleName() == entry)
                    row = button;
            }
            return row != nullptr;
        });
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
        waitFor([&] { return shownButton(window.get(), confirm) != nullptr; });
        click(shownButton(window.get(), confirm));
    }

    [[nodiscard]] static QStringList menuLabels(PublicUserProfilePage *page)
    {
        QStringList labels;
        for (const auto &entry : page->relationshipMenu()->entries())
            labels.append(entry.label);
        return labels;
    }
};

// 林小雨 opens 陈一舟 from the avatar of their chat row: a friend's profile with "已是好友", no add-friend bar and a
// menu that removes the friend; after the removal the page goes back and the server no longer lists the friend.
TEST_F(ProfilePlatformJourneyTest, AFriendsProfileFromTheChatRowRemovesTheFriend)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    ChatsTab *chats = openMessagesTab();
    waitFor([&] { return rowOf(chats, QStringLiteral("c2c:u10002")) >= 0; });
    const QRect row = chats->listView()->visualRect(chats->model().index(rowOf(chats, QStringLiteral("c2c:u10002"))));
    QTest::mouseClick(chats->listView()->viewport(), Qt::LeftButton, {}, ChatsListDelegate::avatarRect(row).center());
    waitFor([&] { return loadedProfile() != nullptr; });
    PublicUserProfilePage *page = loadedProfile();
    EXPECT_EQ(page->model()->userId(), 10002);
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("陈一舟"));
    ASSERT_TRUE(page->header());
    ASSERT_TRUE(page->header()->relationshipMark());
    EXPECT_EQ(page->header()->relationshipMark()->text(), QStringLiteral("已是好友"));
    EXPECT_TRUE(page->header()->messageButton()->isEnabled());
    EXPECT_FALSE(page->friendBar());
    EXPECT_EQ(menuLabels(page), (QStringList { QStringLiteral("删除好友"), QStringLiteral("加入黑名单") }));
    EXPECT_EQ(page->findChild<PublicUserProfileFacts *>()->labels().last(), QStringLiteral("来源"));
    // His two posts (one of them in the reading circle) are listed under the head.
    EXPECT_EQ(page->model()->state().profile->postCount, 2);
    waitFor([&] { return page->postList()->model()->rowCount() == 2; });
    EXPECT_FALSE(page->postList()->visualRect(page->postList()->model()->index(0, 0)).isEmpty());
    screenshot(QStringLiteral("profile-friend"));

    chooseFromMenu(page, QStringLiteral("删除好友"), QStringLiteral("确认删除"));
    waitForToast(QStringLiteral("好友已删除"));
    waitFor([&] { return !currentPage<PublicUserProfilePage>(); });
    const Json friends = JsonRead::lenientObject(
        platformRequest("GET", QStringLiteral("/api/v1/friends"), nullptr, signedInToken(kFirstPhone)), "data");
    ASSERT_TRUE(friends.contains("items")) << friends.dump();
    for (const Json &entry : friends["items"])
        EXPECT_NE(JsonRead::lenientInt(entry, "friend_user_id"), 10002) << entry.dump();
}

// 王大厨 opens 林小雨, who shares a group chat with him but is no friend, from the avatar of her comment: "共同群聊",
// the add-friend bar sends a request, "查看全部" shows all posts, and the block goes back and leaves her on the
// server's block list.
TEST_F(ProfilePlatformJourneyTest, AGroupMatesProfileSendsAFriendRequestAndBlocks)
{
    start();
    signInToHome(kChefPhone, kSamplePassword);
    PostDetailPage *post = openFirstHomePost();
    clickCommentAvatar(post, 10001);
    waitFor([&] { return loadedProfile() != nullptr; });
    PublicUserProfilePage *page = loadedProfile();
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("林小雨"));
    // The two share a group chat: a chat may start, but they are no friends.
    EXPECT_TRUE(page->header()->messageButton()->isEnabled());
    ASSERT_TRUE(page->header()->relationshipMark());
    EXPECT_EQ(page->header()->relationshipMark()->text(), QStringLiteral("共同群聊"));
    EXPECT_EQ(page->header()->shownTags().size(), 2);
    EXPECT_EQ(menuLabels(page), QStringList { QStringLiteral("加入黑名单") });
    ASSERT_TRUE(page->friendBar());
    waitFor([&] { return page->friendBar()->bar()->text() == QStringLiteral("添加好友"); });
    screenshot(QStringLiteral("profile-stranger"));

    click(page->showAllButton());
    waitFor([&] { return page->model()->state().showAllPosts; });
    EXPECT_FALSE(page->showAllButton()->isVisible());

    click(page->friendBar()->bar());
    waitForToast(QStringLiteral("好友申请已发送"));
    EXPECT_EQ(page->friendBar()->bar()->text(), QStringLiteral("已申请"));
    EXPECT_FALSE(page->friendBar()->bar()->isEnabled());

    chooseFromMenu(page, QStringLiteral("加入黑名单"), QStringLiteral("确认拉黑"));
    waitForToast(QStringLiteral("已加入黑名单"));
    waitFor([&] { return currentPage<PostDetailPage>() != nullptr; });
    const QByteArray blocked = QByteArray::fromStdString(
        platformRequest("GET", QStringLiteral("/api/v1/me/blocked_users"), nullptr, signedInToken(kChefPhone)).dump());
    EXPECT_TRUE(blocked.contains("10001")) << blocked.constData();
}

// A post's author who is a creator: the profile makes way for the creator page in its place.
TEST_F(ProfilePlatformJourneyTest, ACreatorsProfileLandsOnTheCreatorPage)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    PostDetailPage *post = openFirstHomePost();
    const qint64 author = post->state()->state().post->author.id;
    QWidget *avatar = nullptr;
    for (QWidget *widget : post->findChildren<QWidget *>(QStringLiteral("post-author-avatar"))) {
        if (widget->isVisible())
            avatar = widget;
    }
    ASSERT_TRUE(avatar);
    QTest::mouseClick(avatar, Qt::LeftButton, Qt::NoModifier, avatar->rect().center());
    waitFor([&] { return router()->currentLocation().startsWith(QStringLiteral("/creators/")); });
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/creators/%1").arg(author));
    EXPECT_FALSE(currentPage<PublicUserProfilePage>());
    // The profile was replaced: going back from the creator page returns to the post.
    QTest::keyClick(router()->currentPage(), Qt::Key_Escape);
    waitFor([&] { return currentPage<PostDetailPage>() != nullptr; });
}

} // namespace
} // namespace e2e
