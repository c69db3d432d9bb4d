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
#include "components/mine/creator_manager_delegate.h"
#include "components/mine/managed_comment_delegate.h"
#include "components/mine/mine_setting_row.h"
#include "pages/mine/creator_access_gate.h"
#include "pages/mine/creator_comments_page.h"
#include "pages/mine/creator_community_picker.h"
#include "pages/mine/creator_content_management_page.h"
#include "pages/mine/creator_homepage_page.h"
#include "pages/mine/creator_managers_page.h"
#include "stores/paging/paged_list_model.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/creator/creator_comments_tab_view_model.h"
#include "viewmodels/creator/creator_comments_view_model.h"
#include "viewmodels/creator/creator_community_picker_view_model.h"
#include "viewmodels/mine/creator_managers_view_model.h"

#include <QPushButton>
#include <QRadioButton>
#include <QUuid>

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

    // The data of a POST of the token's account, which must succeed.
    Json contentRequest(const QString &path, const Json &body, const QString &token = {})
    {
        const Json envelope = platformRequest("POST", path, body, token);
        EXPECT_EQ(envelope.value("code", -1), 0) << envelope.dump();
        return envelope.is_object() ? envelope.value("data", Json::object()) : Json::object();
    }

    // What 陈一舟 and the creator leave in 山野摄影社 before the creator looks: an advertising post, a reply to
    // 林小雨's comment and the creator's own comment.
    void leaveCommunityContent()
    {
        const QString yizhou = signedInToken(kSecondPhone);
        const QString creator = signedInToken(kContentCreatorPhone);
        otherPostId = contentRequest(QStringLiteral("/api/v1/communities/201/posts"),
            Json { { "content", "闲置镜头低价转让，成色九新，私聊加微信 yizhou_lens，先到先得。" } }, yizhou)
                          .value("id", qint64(0));
        replyId = contentRequest(QStringLiteral("/api/v1/posts/2/comments"),
            Json { { "content", "想要好镜头的可以找我，私聊有优惠。" }, { "reply_to_comment_id", 1006 } }, yizhou)
                      .value("id", qint64(0));
        ownCommentId = contentRequest(QStringLiteral("/api/v1/posts/5/comments"),
            Json { { "content", "扫街最难的是等，多等一会儿总有惊喜。" } }, creator)
                           .value("id", qint64(0));
        ASSERT_GT(otherPostId, 0);
        ASSERT_GT(replyId, 0);
        ASSERT_GT(ownCommentId, 0);
    }

    qint64 otherPostId = 0;
    qint64 replyId = 0;
    qint64 ownCommentId = 0;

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
            const ManagedComment *item = PagedListModel::itemOf<ManagedComment>(index);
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
    leaveCommunityContent();
    start();
    signInToHome(kContentCreatorPhone, kSamplePassword);
    openMineTab();
    auto *page = tapUntilPage<CreatorContentManagementPage>(QStringLiteral("mine-creator-center-creator-content-management"));
    EXPECT_EQ(page->scopeText(), QStringLiteral("管理范围：我的自建社区"));
    waitLoaded(*page->posts());
    waitFor([&] { return page->tab(0) && page->tab(0)->list()->store().count() >= 3 && settledInWindow(page); });
    EXPECT_TRUE(contentItem(*page->posts(), otherPostId));
    screenshot(QStringLiteral("creator-content-posts"));

    // The comments, then the community picker: 山野摄影社 filters both lists.
    showTab(page, 1);
    waitLoaded(*page->comments());
    EXPECT_TRUE(contentItem(*page->comments(), replyId));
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
    ASSERT_TRUE(tapCardButton(comments, ownCommentId, ManagedCommentAction::Remove));
    waitFor([&] { return shownButtonNamed(window.get(), QStringLiteral("creator-comment-confirm-delete")) != nullptr; });
    screenshot(QStringLiteral("creator-content-delete-dialog"));
    click(shownButtonNamed(window.get(), QStringLiteral("creator-comment-confirm-delete")));
    waitFor([&] { return toastText() == QStringLiteral("评论已删除"); });
    waitLoaded(*page->comments());
    waitFor([&] { return contentItem(*page->comments(), ownCommentId) && contentItem(*page->comments(), ownCommentId)->deleted; });

    // The processed filter shows it with who removed it.
    QTest::mouseClick(comments->filterBar()->strip()->tab(1), Qt::LeftButton);
    waitFor([&] { return page->comments()->state().processed; });
    waitLoaded(*page->comments());
    EXPECT_EQ(contentItems(*page->comments()).size(), 1);
    screenshot(QStringLiteral("creator-content-processed"));
    QTest::mouseClick(comments->filterBar()->strip()->tab(0), Qt::LeftButton);
    waitFor([&] { return !page->comments()->state().processed; });

    // Hiding another user's post: the reason sheet, the confirmation, the hold handed to the platform. The
    // deletion's toast has gone first, so the pictures show the sheet and the dialog alone.
    waitFor([] { return toastText().isEmpty(); });
    showTab(page, 0);
    CreatorCommentsPage *posts = page->tab(0);
    waitLoaded(*page->posts());
    waitFor([&] { return posts->viewModel()->state().hideOffered; });
    ASSERT_TRUE(tapCardButton(posts, otherPostId, ManagedCommentAction::Remove));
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
    waitFor([&] { return contentItem(*page->posts(), otherPostId) && contentItem(*page->posts(), otherPostId)->deleted; });
    EXPECT_EQ(contentItem(*page->posts(), otherPostId)->deleteReasonCode, QStringLiteral("spam"));
    screenshot(QStringLiteral("creator-content-after"));

    // A creator-only screen lets the creator through.
    router()->go(QStringLiteral("/mine/creator-homepage"));
    waitFor([&] { return currentPage<CreatorHomepagePage>() != nullptr; });
}

// 旅行者苏苏 manages 山野阿青's communities: "内容管理" on the managed creator's tile opens that creator's scope.
TEST_F(CreatorContentPlatformJourneyTest, AManagerOpensTheContentOfTheCreatorItManages)
{
    start();
    signInToHome(QStringLiteral("13800000006"), kSamplePassword);
    openMineTab();
    auto *managers = tapUntilPage<CreatorManagersPage>(QStringLiteral("mine-community-management-entry"));
    waitFor([&] { return managers->list(0) && managers->list(0)->store().count() > 0 && !managers->viewModel()->state().busy; });
    NuvoListView *view = managers->list(0)->listView();
    CreatorContentManagementPage *page = nullptr;
    // Tapped again only when a tap within the double-tap interval of the last push was absorbed.
    QElapsedTimer sinceTap;
    waitFor([&] {
        if ((page = currentPage<CreatorContentManagementPage>()) != nullptr)
            return true;
        if (sinceTap.isValid() && !sinceTap.hasExpired(3000))
            return false;
        sinceTap.start();
        for (int row = 0; row < managers->list(0)->model()->rowCount(); ++row) {
            const QModelIndex index = managers->list(0)->model()->index(row, 0);
            const CreatorManagerRow *shown = PagedListModel::itemOf<CreatorManagerRow>(index);
            if (!shown || shown->kind != CreatorManagerRow::Kind::Tile || shown->delegation.creatorId != 10004)
                continue;
            for (const auto &[action, rect] : CreatorManagerDelegate::buttons(*shown, view->visualRect(index))) {
                if (action == CreatorManagerAction::ContentManagement)
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
            }
        }
        return false;
    });
    EXPECT_EQ(page->scopeText(), QStringLiteral("管理范围：山野阿青的自建社区"));
    waitLoaded(*page->posts());
    EXPECT_EQ(page->posts()->creatorId(), 10004);
    EXPECT_FALSE(page->posts()->state().error);
    EXPECT_TRUE(contentItem(*page->posts(), 5));
    waitFor([&] { return settledInWindow(page); });
    screenshot(QStringLiteral("creator-content-managed"));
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
