// Content management of the creator workspace in the real app against the local platform: a creator opens it from
// the mine tab's creator center, switches between posts and comments, filters by community and by "已处理",
// hides another user's post with the reason sheet and deletes an own comment; a creator-only screen refuses an
// account that is no creator and shows itself to a creator.
#include "e2e/platform/mine_journey.h"

#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_secondary_tab_bar.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/community/moderation_reason_sheet.h"
#include "components/mine/managed_comment_delegate.h"
#include "components/mine/mine_setting_row.h"
#include "pages/mine/creator_access_gate.h"
#include "pages/mine/creator_comments_page.h"
#include "pages/mine/creator_community_picker.h"
#include "pages/mine/creator_content_management_page.h"
#include "pages/mine/creator_homepage_page.h"
#include "stores/paging/paged_list_model.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/creator/creator_comments_tab_view_model.h"
#include "viewmodels/creator/creator_comments_view_model.h"
#include "viewmodels/creator/creator_community_picker_view_model.h"

#include <QPushButton>
#include <QRadioButton>

namespace e2e {
namespace {

using namespace std::chrono_literals;

const QString kContentCreatorPhone = QStringLiteral("13800000004"); // 山野阿青 owns 山野摄影社 (201)

class CreatorContentPlatformJourneyTest : public MineJourneyTest {
protected:
    void SetUp() override
    {
        platform.setRequestLog(true);
        MineJourneyTest::SetUp();
    }

    static QList<ManagedComment> contentItems(const CreatorCommentsViewModel &list) { return list.items(); }

    static std::optional<ManagedComment> contentItem(const CreatorCommentsViewModel &list, qint64 id)
    {
        for (const ManagedComment &item : list.items()) {
            if (item.id == id)
                return item;
        }
        return std::nullopt;
    }

    // Taps a card's button as the user does: on the painted card of that item in the tab's list.
    static bool tapCardButton(CreatorCommentsPage *tab, qint64 id, ManagedCommentAction action)
    {
        NuvoListView *view = tab->list()->listView();
        for (int row = 0; row < tab->list()->model()->rowCount(); ++row) {
            const QModelIndex index = tab->list()->model()->index(row, 0);
            const ManagedComment *item = pagedValue<ManagedComment>(index.data(PagedListModel::ItemRole));
            if (!item || item->id != id)
                continue;
            view->scrollTo(index);
            for (const ManagedCommentButton &button : tab->delegate()->buttons(*item, view->visualRect(index))) {
                if (button.action == action && button.enabled) {
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, button.rect.center());
                    return true;
                }
            }
        }
        return false;
    }

    void showTab(CreatorContentManagementPage *page, int index)
    {
        QTest::mouseClick(page->tabs()->tabBar()->strip()->tab(index), Qt::LeftButton);
        waitFor([&] {
            return page->tabs()->selectedIndex() == index && page->tab(index) && page->tab(index)->isVisible()
                && settledInWindow(page->tab(index));
        });
    }

    // The widget stands where it ends up: no push or page swipe moves it any more.
    [[nodiscard]] bool settledInWindow(const QWidget *widget) const
    {
        return widget->mapTo(window.get(), QPoint(0, 0)).x() == 0;
    }

    void waitLoaded(const CreatorCommentsViewModel &list)
    {
        waitFor([&] { return !list.loading() && list.store()->firstPageLoaded() && !list.state().removing; });
    }
};

TEST_F(CreatorContentPlatformJourneyTest, ACreatorFiltersHidesAPostAndDeletesAComment)
{
    start();
    signInToHome(kContentCreatorPhone, kSamplePassword);
    openMineTab();
    auto *page = tapUntilPage<CreatorContentManagementPage>(QStringLiteral("mine-creator-center-creator-content-management"));
    EXPECT_EQ(page->scopeText(), QStringLiteral("管理范围：我的自建社区"));
    waitLoaded(*page->posts());
    waitFor([&] { return page->tab(0) && page->tab(0)->list()->store().count() >= 4 && settledInWindow(page); });
    EXPECT_TRUE(contentItem(*page->posts(), 902));
    screenshot(QStringLiteral("creator-content-posts"));

    // The comments, then the community picker: 山野摄影社 filters both lists.
    showTab(page, 1);
    waitLoaded(*page->comments());
    EXPECT_TRUE(contentItem(*page->comments(), 1905));
    screenshot(QStringLiteral("creator-content-comments"));
    tapUntil(QStringLiteral("creator-content-community"), [&] { return shown<CreatorCommunityPicker>(window.get()) != nullptr; });
    CreatorCommunityPicker *picker = shown<CreatorCommunityPicker>(window.get());
    waitFor([&] { return picker->entries().size() == 2 && !picker->viewModel()->state().loading; });
    EXPECT_EQ(picker->entries().at(1).name, QStringLiteral("山野摄影社"));
    screenshot(QStringLiteral("creator-content-picker"));
    QTest::mouseClick(picker->rows().at(1), Qt::LeftButton, Qt::NoModifier, picker->rows().at(1)->rect().center());
    waitFor([&] { return page->posts()->state().community && page->comments()->state().community; });
    waitLoaded(*page->comments());
    waitLoaded(*page->posts());
    EXPECT_EQ(page->communityRow()->options().value, QStringLiteral("山野摄影社"));

    // Deleting an own comment: the author's delete after the confirmation.
    CreatorCommentsPage *comments = page->tab(1);
    waitFor([&] { return comments->list()->store().count() > 0 && comments->delegate()->context().ownUserId.has_value(); });
    ASSERT_TRUE(tapCardButton(comments, 1901, ManagedCommentAction::Remove));
    waitFor([&] { return shownButtonNamed(window.get(), QStringLiteral("creator-comment-confirm-delete")) != nullptr; });
    screenshot(QStringLiteral("creator-content-delete-dialog"));
    click(shownButtonNamed(window.get(), QStringLiteral("creator-comment-confirm-delete")));
    waitFor([&] { return toastText() == QStringLiteral("评论已删除"); });
    waitLoaded(*page->comments());
    waitFor([&] { return contentItem(*page->comments(), 1901) && contentItem(*page->comments(), 1901)->deleted; });

    // The processed filter shows it with who removed it.
    QTest::mouseClick(comments->filterBar()->strip()->tab(1), Qt::LeftButton);
    waitFor([&] { return page->comments()->state().processed; });
    waitLoaded(*page->comments());
    EXPECT_EQ(contentItems(*page->comments()).size(), 1);
    screenshot(QStringLiteral("creator-content-processed"));
    QTest::mouseClick(comments->filterBar()->strip()->tab(0), Qt::LeftButton);
    waitFor([&] { return !page->comments()->state().processed; });

    // Hiding another user's post: the reason sheet, the confirmation, the hold handed to the platform.
    showTab(page, 0);
    CreatorCommentsPage *posts = page->tab(0);
    waitLoaded(*page->posts());
    waitFor([&] { return posts->viewModel()->state().hideOffered; });
    ASSERT_TRUE(tapCardButton(posts, 902, ManagedCommentAction::Remove));
    CommunityModerationReasonSheet *sheet = nullptr;
    waitFor([&] { return (sheet = shown<CommunityModerationReasonSheet>(window.get())) != nullptr; });
    sheet->reasonButtons().first()->click();
    waitFor([&] { return sheet->confirmButton()->isEnabled(); });
    screenshot(QStringLiteral("creator-content-reason-sheet"));
    click(sheet->confirmButton());
    waitFor([&] { return shownButtonNamed(window.get(), QStringLiteral("creator-comment-confirm-remove")) != nullptr; });
    screenshot(QStringLiteral("creator-content-hide-dialog"));
    click(shownButtonNamed(window.get(), QStringLiteral("creator-comment-confirm-remove")));
    waitFor([&] { return toastText() == QStringLiteral("帖子已隐藏，已提交平台审核"); });
    waitLoaded(*page->posts());
    waitFor([&] { return contentItem(*page->posts(), 902) && contentItem(*page->posts(), 902)->deleted; });
    EXPECT_EQ(contentItem(*page->posts(), 902)->deleteReasonCode, QStringLiteral("spam"));
    screenshot(QStringLiteral("creator-content-after"));

    // A creator-only screen lets the creator through.
    router()->go(QStringLiteral("/mine/creator-homepage"));
    waitFor([&] { return currentPage<CreatorHomepagePage>() != nullptr; });
}

TEST_F(CreatorContentPlatformJourneyTest, ACreatorOnlyScreenRefusesAnAccountThatIsNoCreator)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    openMineTab();
    router()->go(QStringLiteral("/mine/creator-settings"));
    CreatorAccessGate *gate = nullptr;
    waitFor([&] {
        gate = qobject_cast<CreatorAccessGate *>(router()->currentPage());
        return gate && gate->current() == gate->refusal() && gate->isVisible();
    });
    EXPECT_FALSE(gate->child());
    screenshot(QStringLiteral("creator-access-refused"));
    click(shownButtonNamed(window.get(), QStringLiteral("creator-access-back")));
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/mine"); });
}

} // namespace
} // namespace e2e
