// Run: cmake --build build --target e2e_tests && cd build && MAROVANE_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=offscreen TZ=Asia/Shanghai ctest -R e2e_platform_page_gallery_test --output-on-failure
// A gallery of the app's main pages in the real app against the local platform's fresh sample world: 林小雨 signs in
// and the router opens a dozen pages one after the other, each photographed at a phone's and a wide desktop
// window's size once its content is on screen ("<page>-<width>.png"). It only runs when MAROVANE_SCREENSHOT_DIR
// names the folder for the pictures, so a change of layout can be compared before and after.
#include "e2e/platform/chat_platform_journey.h"

#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_spinner.h"
#include "constants/routes/app_routes.h"
#include "pages/home/home_page.h"
#include "viewmodels/home/home_page_state.h"

#include <QAbstractAnimation>
#include <QAbstractItemView>
#include <QDir>
#include <QListView>

namespace e2e {
namespace {

constexpr qint64 kGalleryPostId = 4;
constexpr qint64 kGalleryCommunityId = 201;
constexpr qint64 kGalleryChatGroupId = 302;
constexpr qint64 kGalleryCreatorId = 10004;
constexpr qint64 kGalleryFriendId = 10002;

// One page of the gallery: the file's name, where the router goes, the page class it shows, and what tells that
// its content is on screen besides the generic signs (no spinner, no picture loading, nothing in flight).
struct GalleryPage {
    QString name;
    QString location;
    const char *pageClass;
    std::function<bool(QWidget *page)> shown = {};
};

class PageGalleryPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    void SetUp() override
    {
        folder = qEnvironmentVariable("MAROVANE_SCREENSHOT_DIR");
        if (folder.isEmpty())
            GTEST_SKIP() << "MAROVANE_SCREENSHOT_DIR is not set";
        ASSERT_TRUE(QDir().mkpath(folder));
        ChatPlatformJourneyTest::SetUp();
    }

    // What keeps the page from being photographed, empty once it is on screen at rest with its content: nothing
    // sliding, no spinner, every picture loaded or failed, no request in flight, and the page's own sign.
    [[nodiscard]] QString notReady(const GalleryPage &entry) const
    {
        QWidget *page = router()->currentPage();
        if (!page || !page->isVisible() || !page->inherits(entry.pageClass))
            return QStringLiteral("not the page");
        const int left = page->mapTo(window.get(), QPoint()).x();
        if (left < 0 || left + page->width() > window->width())
            return QStringLiteral("sliding");
        for (QAbstractAnimation *animation : window->findChildren<QAbstractAnimation *>())
            if (animation->state() == QAbstractAnimation::Running && animation->loopCount() != -1)
                return QStringLiteral("animating");
        for (NuvoSpinner *spinner : page->findChildren<NuvoSpinner *>())
            if (spinner->isVisible())
                return QStringLiteral("spinner");
        for (NuvoNetworkImage *image : window->findChildren<NuvoNetworkImage *>())
            if (image->isVisible() && image->state() == NuvoNetworkImage::State::Loading)
                return QStringLiteral("picture loading");
        if (HttpTransfer::liveCount() != 0)
            return QStringLiteral("request in flight");
        return entry.shown && !entry.shown(page) ? QStringLiteral("content not shown") : QString();
    }

    // The page at each size, saved once it is ready there.
    void photograph(const GalleryPage &entry)
    {
        SCOPED_TRACE(entry.name.toStdString());
        router()->go(entry.location);
        for (const QSize &size : kJourneyShotSizes) {
            window->resize(size);
            const bool ready = reached([&] {
                if (!notReady(entry).isEmpty())
                    return false;
                // What the last pass posted (a relayout, a row painted in place) runs before the page is looked at again.
                testsupport::runUntilSettled(20s);
                return notReady(entry).isEmpty();
            });
            EXPECT_TRUE(ready) << notReady(entry).toStdString() << " at " << router()->currentLocation().toStdString() << " on "
                               << (router()->currentPage() ? router()->currentPage()->metaObject()->className() : "no page");
            const QString file = QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(entry.name).arg(size.width()));
            EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
        }
    }

    [[nodiscard]] static bool listHasRows(QWidget *page)
    {
        for (QAbstractItemView *list : page->findChildren<QAbstractItemView *>())
            if (list->isVisible() && list->model() && list->model()->rowCount() > 0)
                return true;
        return false;
    }

    QString folder;
};

TEST_F(PageGalleryPlatformJourneyTest, PhotographsTheMainPagesAtPhoneAndDesktopSizes)
{
    signInAs(kFirstPhone);

    const QList<GalleryPage> pages {
        { QStringLiteral("home"), QStringLiteral("/home"), "HomePage",
            [](QWidget *page) {
                auto *home = qobject_cast<HomePage *>(page);
                return home->pageState()->state().hasContent() && home->postList()->model()->rowCount() > 0;
            } },
        { QStringLiteral("post-detail"), AppRoutes::postDetailPath(kGalleryPostId), "PostDetailPage" },
        { QStringLiteral("search-results"), AppRoutes::searchResultsPath(QStringLiteral("猫")), "SearchResultsPage" },
        { QStringLiteral("community-detail"), AppRoutes::communityDetailPath(kGalleryCommunityId), "CommunityDetailPage" },
        { QStringLiteral("messages"), QStringLiteral("/messages"), "MessagesPage",
            [](QWidget *page) { return qobject_cast<MessagesPage *>(page)->chatsTab() && listHasRows(page); } },
        { QStringLiteral("conversation"), AppRoutes::c2cConversationPath(kYizhouImId), "ConversationPage",
            [](QWidget *page) {
                auto *conversation = qobject_cast<ConversationPage *>(page);
                return !conversation->state().load().state().loading && listHasRows(page);
            } },
        { QStringLiteral("chat-group-detail"), AppRoutes::chatGroupDetailPath(kGalleryChatGroupId), "ChatGroupDetailPage" },
        { QStringLiteral("chat-group-settings"), AppRoutes::chatGroupSettingsPath(kGalleryChatGroupId), "ChatGroupSettingsPage" },
        { QStringLiteral("groups"), QStringLiteral("/groups"), "GroupsPage" },
        { QStringLiteral("new-friends"), QStringLiteral("/friends/requests"), "NewFriendsPage" },
        { QStringLiteral("notification-center"), AppRoutes::systemMessagesPath(), "NotificationCenterPage",
            [](QWidget *page) { return listHasRows(page); } },
        { QStringLiteral("mine"), QStringLiteral("/mine"), "MinePage" },
        { QStringLiteral("edit-profile"), QStringLiteral("/mine/edit-profile"), "EditProfilePage" },
        { QStringLiteral("mine-posts"), QStringLiteral("/mine/posts"), "MineCollectionPage" },
        { QStringLiteral("bookmark-groups"), QStringLiteral("/mine/bookmark-groups"), "BookmarkGroupsPage" },
        { QStringLiteral("creator"), AppRoutes::creatorDetailPath(kGalleryCreatorId), "CreatorDetailPage" },
        { QStringLiteral("user-profile"), AppRoutes::publicUserProfilePath(kGalleryFriendId), "PublicUserProfilePage" },
        { QStringLiteral("settings"), QStringLiteral("/mine/settings"), "MineSettingsPage" },
        { QStringLiteral("about"), QStringLiteral("/mine/about"), "AboutPage" },
        { QStringLiteral("account-security"), QStringLiteral("/mine/security"), "AccountSecurityPage" },
        { QStringLiteral("my-reports"), QStringLiteral("/mine/reports"), "MyReportsPage" },
        { QStringLiteral("group-notice"), QStringLiteral("/chat-group-invitations"), "GroupNoticePage" },
        { QStringLiteral("add-friend"), QStringLiteral("/friends/add"), "AddFriendPage" },
        { QStringLiteral("c2c-chat-settings"), AppRoutes::c2cChatSettingsPath(kYizhouImId, kGalleryFriendId),
            "C2cChatSettingsPage" },
        { QStringLiteral("official-announcements"), AppRoutes::officialAnnouncementsPath(), "OfficialAnnouncementsPage" },
        { QStringLiteral("treasure-creators"), QStringLiteral("/treasure-creators"), "TreasureCreatorsPage" },
        { QStringLiteral("hall-of-fame"), AppRoutes::hallOfFamePath(), "HallOfFamePage" },
        { QStringLiteral("membership-center"), QStringLiteral("/membership"), "MembershipModuleGate" },
        { QStringLiteral("membership-intervals"), QStringLiteral("/membership/intervals"), "MembershipIntervalsPage" },
    };
    for (const GalleryPage &entry : pages)
        photograph(entry);

    // The friends tab of the messages page, chosen on its inner tab bar.
    router()->go(QStringLiteral("/messages"));
    ASSERT_TRUE(reached([&] { return qobject_cast<MessagesPage *>(router()->currentPage()) != nullptr; }));
    qobject_cast<MessagesPage *>(router()->currentPage())->selectTab(MessagesPage::kFriendsIndex);
    photograph({ QStringLiteral("friends"), QStringLiteral("/messages"), "MessagesPage",
        [](QWidget *page) {
            QWidget *friends = qobject_cast<MessagesPage *>(page)->friendsTab();
            return friends && friends->isVisible() && listHasRows(friends);
        } });
}

} // namespace
} // namespace e2e
