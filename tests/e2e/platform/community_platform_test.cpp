// Communities in the real app against the local platform's sample world: a community opened from the discover
// tab's "我的社区" switches its sort, and its discussion bar leaves a joined member who may not post as she is; in
// the community she owns, 林小雨 publishes through the bar, deletes her own post, changes the cover and holds another
// member's post with a reason.
#include "e2e/platform/mine_journey.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_page_view.h"
#include "components/common/nuvo_secondary_tab_bar.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/community/community_detail_header.h"
#include "components/community/community_summary_card.h"
#include "components/community/moderation_reason_sheet.h"
#include "components/post/post_feed_card_delegate.h"
#include "components/post/post_feed_card_layout.h"
#include "components/post/post_feed_card_list.h"
#include "pages/community/community_detail_page.h"
#include "pages/discover/discover_page.h"
#include "pages/discover/discover_tab_body.h"
#include "pages/post/post_detail_page.h"
#include "pages/post/publish_post_page.h"
#include "viewmodels/community/community_detail_page_state.h"
#include "viewmodels/post/post_list_actions.h"
#include "viewmodels/post/publish_post_page_state.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace e2e {
namespace {

// Drives the community screens with clicks, keys and typed text, and judges the outcome mostly
// from the page's state snapshot rather than from what is painted. Both tests sign in, reach a
// community through openFromDiscover() and then act on the page object it returned.
// loadedCommunity() is the gate between steps: it gives null while posts load or a refresh runs,
// so comparing it with that page waits out a reload and confirms that the same page is still in
// front. Steps that change the posts or the cover wait for the snapshot to show the result before
// the next one starts, since later steps look rows up in that same snapshot.
class CommunityPlatformJourneyTest : public MineJourneyTest {
protected:
    // The community page on screen once its community and first post page are in.
    CommunityDetailPage *loadedCommunity() const
    {
        auto *page = currentPage<CommunityDetailPage>();
        if (!page || !page->isVisible())
            return nullptr;
        const CommunityDetailSnapshot &shown = page->state()->snapshot();
        return shown.community && !shown.loadingPosts && !shown.refreshing ? page : nullptr;
    }

    // "社区", its "我的社区" tab, and the card of the community until its page has loaded.
    CommunityDetailPage *openFromDiscover(qint64 communityId)
    {
        openPrimaryTab(QStringLiteral("社区"));
        waitFor([&] { return shown<DiscoverPage>(window.get()) != nullptr; });
        DiscoverPage *discover = shown<DiscoverPage>(window.get());
        DiscoverTabBody *communities = discover->body(2);
        waitFor([&] {
            // The tab click only starts the switch, so this round ends with false and the cards
            // are looked at in a later round, once page 2 is current.
            if (discover->pageView()->currentPage() != 2) {
                click(discover->tabStrip()->tab(2));
                return false;
            }
            return !communities->communityCards().isEmpty();
        });
        QElapsedTimer sinceTap;
        waitFor([&] {
            if (loadedCommunity() && loadedCommunity()->state()->communityId() == communityId)
                return true;
            // A community page that is already in front but still loading must not be tapped for
            // again, or a second one could be pushed. Before that, taps are at least 3 s apart:
            // after a tap at 0 s that had no effect, the next one goes out in the first round past
            // 3 s.
            if (currentPage<CommunityDetailPage>() || (sinceTap.isValid() && !sinceTap.hasExpired(3000)))
                return false;
            for (CommunitySummaryCard *card : communities->communityCards()) {
                if (card->community().id == communityId && card->isVisible()) {
                    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(24, card->height() / 2));
                    sinceTap.start();
                }
            }
            return false;
        });
        return loadedCommunity();
    }

    // The index and the sort name must mean the same tab, as the caller pairs them: 1 with
    // "latest", 2 with "featured". The sort alone does not end the wait, because its posts may
    // still be loading when the snapshot already names it.
    void chooseSort(CommunityDetailPage *page, int index, const QString &sort)
    {
        click(page->header()->sortTabs()->strip()->tab(index));
        waitFor([&] { return page->state()->snapshot().sort == sort && loadedCommunity() == page; });
    }

    // Opens the governance menu of the shown post and chooses its one entry.
    void governPost(CommunityDetailPage *page, qint64 postId, const QString &label)
    {
        const QList<FeedPost> &posts = page->state()->snapshot().posts;
        int row = -1;
        for (int i = 0; i < posts.size(); ++i) {
            if (posts.at(i).id == postId)
                row = i;
        }
        // The row stays -1 when the snapshot does not hold the post. A failed ASSERT leaves only
        // this helper, and the calling test runs on.
        ASSERT_GE(row, 0);
        NuvoListView *list = page->postList();
        // The post's position in the snapshot serves as the model row, so the list has to show one
        // row per post in the same order. The index is not a persistent one: call this only when
        // the posts have finished loading, so that the rows stay put during the wait below.
        const QModelIndex index = list->model()->index(row, 0);
        // The card's menu, tapped again when a tap right after the list changed was absorbed.
        QElapsedTimer sinceTap;
        waitFor([&] {
            // Checked before any tap, so that a menu opened by the previous round's tap ends the
            // wait instead of being clicked at again.
            if (page->governanceMenu() && page->governanceMenu()->isVisible())
                return true;
            if (sinceTap.isValid() && !sinceTap.hasExpired(3000))
                return false;
            list->scrollTo(index, QAbstractItemView::PositionAtTop);
            testsupport::runUntilIdle();
            // Read after the scroll has been processed, since scrolling moves the row. The
            // layout's menu area is relative to the row, so the row's corner is added: a menu
            // centred at (400, 30) in a row starting at (0, 120) is clicked at (400, 150) in the
            // viewport.
            const QRect rowRect = list->visualRect(index);
            const std::optional<PostFeedCardLayout> layout = page->cards()->delegate()->layoutFor(index, rowRect.width());
            // No layout or no menu area yet: the timer is not started, so the next round tries
            // again at once.
            if (!layout || layout->menu.isEmpty())
                return false;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowRect.topLeft() + layout->menu.center());
            sinceTap.start();
            return false;
        });
        QMenu *menu = page->governanceMenu();
        ASSERT_EQ(menu->actions().size(), 1);
        QAction *entry = menu->actions().first();
        EXPECT_EQ(entry->text(), label);
        // A click on the entry, which closes the popup as it chooses.
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
        // Asks the page for its menu again rather than using the pointer from above, so a menu the
        // page has dropped counts as closed too.
        waitFor([&] { return !page->governanceMenu() || !page->governanceMenu()->isVisible(); });
    }

    // The visible button with exactly this text inside a visible alert dialog, or null while there
    // is none, so callers can poll it. Searching only dialogs matters because "删除" is also the
    // label of the governance menu's entry.
    [[nodiscard]] static QPushButton *dialogButton(const QString &text)
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (NuvoAlertDialog *dialog : top->findChildren<NuvoAlertDialog *>()) {
                if (!dialog->isVisible())
                    continue;
                for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                    if (button->isVisible() && button->text() == text)
                        return button;
                }
            }
        }
        return nullptr;
    }

    // Looks only at the posts loaded into the snapshot. False therefore also comes back for an
    // empty list, not just for a post that was removed.
    [[nodiscard]] static bool showsPost(CommunityDetailPage *page, qint64 postId)
    {
        for (const FeedPost &post : page->state()->snapshot().posts) {
            if (post.id == postId)
                return true;
        }
        return false;
    }
};

TEST_F(CommunityPlatformJourneyTest, ACommunityFromDiscoverSwitchesItsSortAndIsLeftAndJoinedThroughItsBar)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    CommunityDetailPage *page = openFromDiscover(208);
    ASSERT_TRUE(page);
    CommunityDetailHeader *header = page->header();
    EXPECT_EQ(header->titleText(), QStringLiteral("# MaroVane 活动站"));
    EXPECT_TRUE(header->reportButton()->isVisible());
    EXPECT_FALSE(header->coverButton()->isVisible());
    EXPECT_TRUE(showsPost(page, 44));
    screenshot(QStringLiteral("community-detail-member"));

    // Post 44 is expected under both sorts, so these checks show that each sort loaded its posts,
    // not in which order they came.
    chooseSort(page, 1, QStringLiteral("latest"));
    EXPECT_TRUE(showsPost(page, 44));
    chooseSort(page, 2, QStringLiteral("featured"));
    EXPECT_TRUE(showsPost(page, 44));

    // Only the owner posts here: the joined member's bar is shown and takes her out of nothing.
    const qint64 members = page->state()->snapshot().community->memberCount;
    EXPECT_EQ(page->discussionButton()->text(), QStringLiteral("加入社区后参与讨论"));
    click(page->discussionButton());
    // The click is expected to change nothing, so there is no condition to wait for; pending work
    // is run to its end instead. The member count was copied before the click, as the snapshot
    // would only give the current one.
    testsupport::runUntilSettled();
    EXPECT_TRUE(page->state()->snapshot().community->viewer.isJoined);
    EXPECT_FALSE(page->state()->snapshot().membershipBusy);
    EXPECT_EQ(page->state()->snapshot().community->memberCount, members);
    screenshot(QStringLiteral("community-detail-joined"));

    // The page read again still shows the joined member who may not post.
    QTest::keyClick(page, Qt::Key_F5);
    waitFor([&] { return loadedCommunity() == page && !page->state()->snapshot().community->viewer.canPost; });
    EXPECT_TRUE(page->state()->snapshot().community->viewer.isJoined);
}

TEST_F(CommunityPlatformJourneyTest, TheOwnerPublishesDeletesChangesTheCoverAndHoldsAnotherMembersPost)
{
    const QString cover = writePicture(QStringLiteral("rain.png"), QColor(0x3f, 0x6f, 0x9f));
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    CommunityDetailPage *page = openFromDiscover(207);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->header()->coverButton()->isVisible());
    EXPECT_FALSE(page->header()->reportButton()->isVisible());
    EXPECT_EQ(page->discussionButton()->text(), QStringLiteral("参与话题讨论"));
    screenshot(QStringLiteral("community-detail-owner"));

    // Publishing through the bar names the community.
    tapUntilPage<PublishPostPage>(QStringLiteral("community-detail-discussion"));
    PublishPostPage *editor = currentPage<PublishPostPage>();
    // Text can only go in once the restoring has ended and the field is enabled and writable.
    waitFor([&] { return !editor->state().state().restoring && editor->editor()->isEnabled() && !editor->editor()->isReadOnly(); });
    commitWithInputMethod(editor->editor(), QStringLiteral("读书会本周的书单已经更新"));
    waitFor([&] { return editor->publishAction()->isEnabled(); });
    click(editor->publishAction());
    waitFor([&] { return currentPage<PostDetailPage>() != nullptr; });
    goBack();
    waitFor([&] { return currentPage<CommunityDetailPage>() == page; });
    QTest::keyClick(page, Qt::Key_F5);
    // The new post's id is not known beforehand, so it is found by its text, with 0 meaning not
    // found yet. The search starts only when the page counts as loaded.
    qint64 own = 0;
    waitFor([&] {
        if (loadedCommunity() != page)
            return false;
        for (const FeedPost &post : page->state()->snapshot().posts) {
            if (post.content == QStringLiteral("读书会本周的书单已经更新"))
                own = post.id;
        }
        return own != 0;
    });
    screenshot(QStringLiteral("community-detail-own-post"));

    // Her own post: "删除" after the confirmation.
    governPost(page, own, QStringLiteral("删除"));
    waitFor([&] { return dialogButton(QStringLiteral("删除")) != nullptr; });
    click(dialogButton(QStringLiteral("删除")));
    // Waits for the moderation to finish as well as for the post to go, so that the cover step
    // does not start while the deletion is still running.
    waitFor([&] { return loadedCommunity() == page && !showsPost(page, own) && page->state()->snapshot().moderating.isEmpty(); });

    // The cover, from a picture file.
    click(page->header()->coverButton());
    // The busy flag has to be seen up first; otherwise the later wait for it to drop could pass
    // before the change had begun.
    waitFor([&] { return page->state()->snapshot().coverBusy; });
    chooseFiles({ cover });
    QString coverToast;
    // The toast may be gone by the time the cover is done, so its text is kept as soon as a round
    // sees it. It is read before the busy flag, so the last round still picks up a toast that is
    // showing then.
    waitFor([&] {
        if (!toastText().isEmpty())
            coverToast = toastText();
        return !page->state()->snapshot().coverBusy;
    });
    EXPECT_EQ(coverToast, QStringLiteral("社区封面已更新"));
    EXPECT_EQ(page->state()->snapshot().community->version, 2);

    // Another member's post: "违规处理" with a reason hides it.
    ASSERT_TRUE(showsPost(page, 43));
    governPost(page, 43, QStringLiteral("违规处理"));
    CommunityModerationReasonSheet *sheet = nullptr;
    waitFor([&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // A hidden sheet does not count, so the wait goes on until one is really on screen.
            if (auto *found = top->findChild<CommunityModerationReasonSheet *>(); found && found->isVisible())
                sheet = found;
        }
        return sheet != nullptr;
    });
    // The reason is picked by object name, independent of its label, and click() acts on the
    // button directly, wherever it lies in the sheet.
    for (QRadioButton *row : sheet->reasonButtons())
        if (row->objectName() == QStringLiteral("moderation-reason-spam"))
            row->click();
    commitWithInputMethod(sheet->noteField(), QStringLiteral("帖子里夹带广告链接"));
    waitFor([&] { return sheet->confirmButton()->isEnabled(); });
    screenshot(QStringLiteral("community-detail-hold-reason"));
    click(sheet->confirmButton());
    waitForToast(QStringLiteral("已临时隐藏并提交平台审核"));
    waitFor([&] { return loadedCommunity() == page && !showsPost(page, 43); });
    // Post 42 still being there shows that only the held post went, as an empty list would have
    // passed the wait above too.
    EXPECT_TRUE(showsPost(page, 42));
    screenshot(QStringLiteral("community-detail-after-hold"));
}

} // namespace
} // namespace e2e
