// Community moderation in the real app against the local platform's sample world: the owner of 山野摄影社 opens
// the community's report tasks from the community page's entry, reads one, hides the reported post with a reason
// from the reason sheet, finds it among the tasks the platform handles, and is back on a community page that read
// its posts again without the hidden one; then, as the author of a comment whose hide the platform revoked, reads
// that disposition and disputes it in the feedback form.
#include "e2e/platform/mine_journey.h"

#include "api/community/moderation_case.h"
#include "components/common/nuvo_secondary_tab_bar.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/community/community_detail_header.h"
#include "components/community/content_disposition_body.h"
#include "components/community/moderation_reason_sheet.h"
#include "components/community/moderation_timeline.h"
#include "constants/routes/app_routes.h"
#include "pages/community/community_detail_page.h"
#include "pages/community/community_report_task_detail_page.h"
#include "pages/community/community_report_tasks_page.h"
#include "pages/community/content_disposition_page.h"
#include "pages/mine/help_feedback_page.h"
#include "pages/report/my_reports_page.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/community/community_detail_page_state.h"
#include "viewmodels/community/community_report_task_detail_view_model.h"
#include "viewmodels/community/community_report_tasks_view_model.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace e2e {
namespace {

// 山野阿青, who created 山野摄影社 (201) and answers its reports.
const QString kCommunityOwnerPhone = QStringLiteral("13800000004");

class ModerationPlatformJourneyTest : public MineJourneyTest {
protected:
    [[nodiscard]] static CommunityModerationReasonSheet *shownReasonSheet()
    {
        for (QWidget *root : QApplication::topLevelWidgets())
            for (auto *sheet : root->findChildren<CommunityModerationReasonSheet *>())
                if (sheet->isVisible() && !sheet->isFinished())
                    return sheet;
        return nullptr;
    }

    // The ids of the posts the community page on screen shows, once its community and first page are in.
    [[nodiscard]] std::optional<QList<qint64>> shownCommunityPostIds() const
    {
        auto *page = currentPage<CommunityDetailPage>();
        if (!page || !page->isVisible())
            return std::nullopt;
        const CommunityDetailSnapshot &shown = page->state()->snapshot();
        if (!shown.community || shown.loadingPosts || shown.refreshing)
            return std::nullopt;
        QList<qint64> ids;
        for (const FeedPost &post : shown.posts)
            ids.append(post.id);
        return ids;
    }

    [[nodiscard]] QList<qint64> shownTaskIds() const
    {
        QList<qint64> ids;
        auto *page = currentPage<CommunityReportTasksPage>();
        if (!page)
            return ids;
        for (const PagedItem &item : page->viewModel()->store()->items())
            ids.append(item.value.value<ModerationCase>().id);
        return ids;
    }
};

TEST_F(ModerationPlatformJourneyTest, AnOwnerHidesAReportedPostAndAnAuthorDisputesADisposition)
{
    start();
    signInToHome(kCommunityOwnerPhone, kSamplePassword);
    waitFor([&] { return showsHome(); });

    // The owner manages the community's content: its page offers the entry to the report tasks.
    (void)router()->push(QStringLiteral("/communities/201"));
    waitFor([&] { return shownCommunityPostIds().has_value(); });
    // The post reported in 7002, shown until it is hidden.
    constexpr qint64 kReportedPost = 5;
    EXPECT_TRUE(shownCommunityPostIds()->contains(kReportedPost));
    auto *community = currentPage<CommunityDetailPage>();
    waitFor([&] { return community->header()->reportTasksEntry()->isVisible(); });
    EXPECT_EQ(community->header()->reportTasksEntry()->text(), QStringLiteral("社区举报待办"));
    screenshot(QStringLiteral("community-report-tasks-entry"));
    tapUntilPage<CommunityReportTasksPage>(QStringLiteral("community-detail-report-tasks"));
    EXPECT_EQ(router()->currentLocation(), AppRoutes::communityReportTasksPath(201));
    waitFor([&] { return shownTaskIds() == QList<qint64>({ 7001, 7002, 7003 }); });
    CommunityReportTasksPage *tasks = currentPage<CommunityReportTasksPage>();
    waitFor([&] { return tasks->findChild<QLabel *>(QStringLiteral("report-task-7002-reason")) != nullptr; });
    EXPECT_EQ(tasks->findChild<QLabel *>(QStringLiteral("report-task-7002-reason"))->text(),
        QStringLiteral("举报原因：侵犯隐私"));
    EXPECT_EQ(tasks->findChild<QLabel *>(QStringLiteral("report-task-7001-title"))->text(), QStringLiteral("评论举报"));
    EXPECT_EQ(tasks->findChild<QLabel *>(QStringLiteral("report-task-7003-reason"))->text(),
        QStringLiteral("举报原因：待平台判断"));
    screenshot(QStringLiteral("community-report-tasks"));

    auto *detail = tapUntilPage<CommunityReportTaskDetailPage>(QStringLiteral("report-task-7002-detail"));
    waitFor([&] { return detail->hideButton() != nullptr && !detail->viewModel()->state().loading; });
    EXPECT_EQ(detail->viewModel()->state().moderationCase->status, QStringLiteral("pending"));
    screenshot(QStringLiteral("community-report-task-detail"));

    click(detail->hideButton());
    waitFor([&] { return shownReasonSheet() != nullptr; });
    CommunityModerationReasonSheet *sheet = shownReasonSheet();
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("临时隐藏并提交平台"));
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    for (QRadioButton *row : sheet->reasonButtons())
        if (row->objectName() == QStringLiteral("moderation-reason-privacy_violation"))
            row->click();
    commitWithInputMethod(sheet->noteField(), QStringLiteral("路人正脸没有打码"));
    waitFor([&] { return sheet->confirmButton()->isEnabled(); });
    screenshot(QStringLiteral("moderation-reason-sheet"));
    click(sheet->confirmButton());

    waitForToast(CommunityReportTaskDetailViewModel::kSubmitted);
    waitFor([&] {
        const auto &state = detail->viewModel()->state();
        return state.moderationCase && state.moderationCase->status == QStringLiteral("platform_pending")
            && detail->hideButton() == nullptr;
    });
    EXPECT_TRUE(detail->viewModel()->state().moderationCase->hidden);
    EXPECT_EQ(detail->findChild<QLabel *>(QStringLiteral("report-task-detail-status"))->text(), QStringLiteral("平台审核中"));
    screenshot(QStringLiteral("community-report-task-submitted"));
    // The later screens are seen without the toast over them.
    waitFor([&] { return toastText().isEmpty(); });

    // Back on the list, which reads its first page again: the task left the pending tab.
    goBack();
    waitFor([&] { return shownTaskIds() == QList<qint64>({ 7001, 7003 }); });
    tasks = currentPage<CommunityReportTasksPage>();
    QTest::mouseClick(tasks->tabBar()->strip()->tab(1), Qt::LeftButton);
    waitFor([&] { return shownTaskIds() == QList<qint64>({ 7002, 7004 }); });
    screenshot(QStringLiteral("community-report-tasks-platform"));

    // Closing the tasks reads the community page again: the hidden post is gone from it, and with it the last
    // post the community showed (its other post is held since the sample world began).
    goBack();
    waitFor([&] {
        const std::optional<QList<qint64>> ids = shownCommunityPostIds();
        return ids && !ids->contains(kReportedPost);
    });
    EXPECT_TRUE(shownCommunityPostIds()->isEmpty());
    EXPECT_EQ(currentPage<CommunityDetailPage>()->statusLabel()->text(), QStringLiteral("社区里还没有动态"));
    screenshot(QStringLiteral("community-after-report-tasks"));

    // The same user is the author of a comment in 周末去旅行 whose hide the platform revoked.
    (void)router()->push(QStringLiteral("/mine/content-dispositions/7006"));
    waitFor([&] {
        auto *page = currentPage<ContentDispositionPage>();
        return page && page->body() && page->body()->isVisible();
    });
    ContentDispositionBody *body = currentPage<ContentDispositionPage>()->body();
    EXPECT_EQ(body->headline()->text(), QStringLiteral("平台已撤销隐藏"));
    const auto *history = body->findChild<ModerationTimeline *>();
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->shownLines().contains(QStringLiteral("本次隐藏已撤销；内容仍需满足其他展示条件。")));
    screenshot(QStringLiteral("content-disposition"));

    click(body->disputeButton());
    waitFor([&] {
        auto *page = currentPage<HelpFeedbackPage>();
        return page && page->isVisible() && page->prefixLabel() && page->prefixLabel()->isVisible();
    });
    HelpFeedbackPage *feedback = currentPage<HelpFeedbackPage>();
    EXPECT_TRUE(feedback->prefixLabel()->text().contains(QStringLiteral("处置编号：7006")));
    EXPECT_TRUE(feedback->prefixLabel()->text().contains(QStringLiteral("内容编号：1024")));
    // The moderation capability now comes from the platform: the feedback page offers 我的举报.
    waitFor([&] { return feedback->reportsAction()->isVisible(); });
    screenshot(QStringLiteral("content-disposition-dispute"));
    tapUntilPage<MyReportsPage>(QStringLiteral("help-feedback-my-reports"));
}

} // namespace
} // namespace e2e
