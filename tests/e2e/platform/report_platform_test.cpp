// Reporting in the real app against the local platform's sample world: a post of the home feed reported with a
// reason, a note and an evidence picture picked in the file chooser; the report then listed in 我的举报 with its
// result page.
#include "e2e/platform/flow_journey.h"

#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/mine/mine_setting_row.h"
#include "components/report/report_form.h"
#include "pages/post/post_detail_page.h"
#include "pages/report/my_reports_page.h"
#include "pages/report/report_result_page.h"
#include "pages/report/report_target_page.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/post/post_detail_page_state.h"
#include "viewmodels/report/my_reports_view_model.h"
#include "viewmodels/report/report_target_view_model.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace e2e {
namespace {

class ReportPlatformJourneyTest : public FlowJourneyTest {
protected:
    template<typename W> [[nodiscard]] static W *anyShown()
    {
        for (QWidget *root : QApplication::topLevelWidgets())
            for (W *widget : root->findChildren<W *>())
                if (widget->isVisible())
                    return widget;
        return nullptr;
    }

    [[nodiscard]] static QAbstractButton *anyShownButton(const QString &text)
    {
        for (QWidget *root : QApplication::topLevelWidgets())
            for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
                if (button->isVisible() && (button->text() == text || button->accessibleName() == text))
                    return button;
        return nullptr;
    }
};

TEST_F(ReportPlatformJourneyTest, APostReportedWithEvidenceShowsInMyReportsWithItsResult)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    waitFor([&] { return showsHome(); });
    // A post of another author (山野阿青's): the home feed's first rows may be the user's own.
    (void)router()->push(QStringLiteral("/posts/4"));
    waitFor([&] {
        auto *page = currentPage<PostDetailPage>();
        return page && page->state()->state().status == PostDetailSnapshot::Status::loaded && page->state()->state().canReport;
    });
    click(currentPage<PostDetailPage>()->moreButton());
    waitFor([&] { return anyShownButton(QStringLiteral("举报内容")) != nullptr; });
    click(anyShownButton(QStringLiteral("举报内容")));
    waitFor([&] { return anyShown<ReportTargetPage>() != nullptr; });
    ReportTargetPage *report = anyShown<ReportTargetPage>();
    ReportForm *form = report->form();
    EXPECT_EQ(form->appBar()->title(), QStringLiteral("举报帖子"));
    EXPECT_FALSE(form->submitButton()->isEnabled());

    form->reasonButtons().at(0)->click();
    waitFor([&] { return report->viewModel()->state().reasonCode == QStringLiteral("spam"); });
    commitWithInputMethod(form->noteField(), QStringLiteral("标题党，内容是广告"));
    const QString picture = writePicture(QStringLiteral("evidence.png"), QColor(0x1E, 0x5E, 0x44));
    click(form->addButton());
    // The file chooser speaks Chinese too: the toolkit's own texts come from its translations.
    QFileDialog *chooser = nullptr;
    waitFor([&] { return (chooser = shownDialog()) != nullptr; });
    auto *nameLabel = chooser->findChild<QLabel *>(QStringLiteral("fileNameLabel"));
    ASSERT_TRUE(nameLabel);
    EXPECT_EQ(nameLabel->text(), QStringLiteral("文件名称(&N)："));
    EXPECT_EQ(chooser->findChild<QLabel *>(QStringLiteral("lookInLabel"))->text(), QStringLiteral("查找范围："));
    screenshot(QStringLiteral("report-evidence-file-chooser"), { .sizes = { QSize() }, .widget = chooser });
    chooseFiles({ picture });
    waitFor([&] { return report->viewModel()->state().evidence.size() == 1 && !report->viewModel()->state().picking; });
    EXPECT_EQ(report->viewModel()->state().evidence.first().fileName, QStringLiteral("evidence.png"));
    screenshot(QStringLiteral("report-target-evidence"));

    click(form->submitButton());
    waitForToast(ReportTargetPage::kFiledToast);
    waitFor([&] { return anyShown<ReportTargetPage>() == nullptr; });

    // 我的举报 is offered by the help page and the report page with the moderation capability (the moderation
    // journey taps it); here the list is opened by its route.
    (void)router()->push(QStringLiteral("/mine/reports"));
    waitFor([&] {
        auto *page = currentPage<MyReportsPage>();
        return page && page->list()->store().firstPageLoaded() && page->list()->store().count() > 0;
    });
    MyReportsPage *mine = currentPage<MyReportsPage>();
    // Newest first: the report just filed, still being handled.
    MineSettingRow *row = nullptr;
    waitFor([&] {
        for (MineSettingRow *each : mine->findChildren<MineSettingRow *>())
            if (each->isVisible() && (!row || each->mapTo(mine, QPoint()).y() < row->mapTo(mine, QPoint()).y()))
                row = each;
        return row != nullptr;
    });
    EXPECT_EQ(row->options().value, QStringLiteral("处理中"));
    screenshot(QStringLiteral("my-reports"));

    QTest::mouseClick(row, Qt::LeftButton);
    waitFor([&] {
        auto *page = currentPage<ReportResultPage>();
        return page && page->findChild<QLabel *>(QStringLiteral("report-result-status"));
    });
    ReportResultPage *result = currentPage<ReportResultPage>();
    EXPECT_EQ(result->findChild<QLabel *>(QStringLiteral("report-result-status"))->text(), QStringLiteral("处理中"));
    EXPECT_EQ(result->findChild<QLabel *>(QStringLiteral("report-result-reason"))->text(), QStringLiteral("举报原因：垃圾广告"));
    EXPECT_EQ(result->findChild<QLabel *>(QStringLiteral("report-result-note"))->text(), QStringLiteral("标题党，内容是广告"));
    EXPECT_FALSE(result->findChild<QLabel *>(QStringLiteral("report-result-handled")));
    screenshot(QStringLiteral("report-result-pending"));

    // A report the platform handled shows its handling time and explanation.
    goBack();
    waitFor([&] { return currentPage<MyReportsPage>() != nullptr; });
    (void)router()->push(MyReportsViewModel::resultPath(9001));
    waitFor([&] {
        auto *page = currentPage<ReportResultPage>();
        return page && page->findChild<QLabel *>(QStringLiteral("report-result-decision"));
    });
    result = currentPage<ReportResultPage>();
    EXPECT_EQ(result->findChild<QLabel *>(QStringLiteral("report-result-status"))->text(), QStringLiteral("举报已处理"));
    EXPECT_TRUE(result->findChild<QLabel *>(QStringLiteral("report-result-handled")));
    screenshot(QStringLiteral("report-result-handled"));
}

} // namespace
} // namespace e2e
