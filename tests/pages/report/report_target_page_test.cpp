/*
 * Opens the report page inside a plain host widget and checks what it shows, what it sends and
 * which value it answers with when it closes. The page is presented as a coroutine: a test starts
 * it, works on the form while the task is suspended, and then waits for the answer to be filled
 * in. Server answers are registered before opening, because the page asks for the report
 * capability by itself.
 */
#include "pages/report/report_target_page.h"

#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/report/report_form.h"
#include "viewmodels/report/report_fixture.h"
#include "viewmodels/report/report_target_view_model.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace reporttest;
using namespace std::chrono_literals;
using testsupport::FakeResponse;

namespace {

class ReportTargetPageTest : public ReportFixture {
protected:
    QWidget host;
    // Empty while the page is open, so a page that answered false can be told from one that has
    // not answered yet.
    std::optional<bool> answer;

    // Runs until the page closes and then stores its result. The arguments are taken by value
    // because a coroutine keeps its parameters in its own frame across suspension. Tests hold the
    // returned task in a local while the page is open.
    QCoro::Task<void> openPage(ReportTargetArgs args)
    {
        auto presenting = ReportTargetPage::present(&host, container, std::move(args));
        answer = co_await std::move(presenting);
    }

    ReportTargetPage *shownPage() { return host.findChild<ReportTargetPage *>(); }
};

TEST_F(ReportTargetPageTest, TheFormFilesAReportAndThePageAnswersTrue)
{
    net.server.on(QStringLiteral("GET"), kCapabilitiesPath, FakeResponse::envelope({ { "enabled", false } }));
    // The delay keeps the report in flight long enough to observe the disabled form and its
    // changed button text.
    net.server.on(QStringLiteral("POST"), kReportsPath, FakeResponse::envelope(nullptr).withDelay(100));
    host.resize(390, 844);
    host.show();
    auto opening = openPage({ QStringLiteral("comment"), 9, std::nullopt, QStringLiteral("举报评论") });
    testsupport::drainEvents();
    const QPointer<ReportTargetPage> page = shownPage();
    ASSERT_TRUE(page);
    ReportForm *form = page->form();
    EXPECT_EQ(form->appBar()->title(), QStringLiteral("举报评论"));
    ASSERT_EQ(form->reasonButtons().size(), 7);
    EXPECT_EQ(form->reasonButtons().at(5)->text(), QStringLiteral("违法违规内容"));
    // The records action is also hidden before the capability is known. Only after the request
    // went out and settled does its absence show that "enabled: false" was respected.
    testsupport::runUntil([&] { return sent(kCapabilitiesPath).size() == 1; });
    testsupport::runUntilSettled();
    EXPECT_FALSE(page->recordsAction()->isVisibleTo(page));
    EXPECT_FALSE(form->submitButton()->isEnabled());

    form->reasonButtons().at(1)->click();
    // One character over the limit: 501 go in, and both the view model and the visible field must
    // hold 500.
    form->noteField()->setPlainText(QString(501, QChar(u'字')));
    EXPECT_EQ(page->viewModel()->state().note.size(), 500);
    EXPECT_EQ(form->noteField()->toPlainText().size(), 500);
    ASSERT_TRUE(form->submitButton()->isEnabled());
    form->submitButton()->click();
    testsupport::runUntil([&] { return page->viewModel()->state().submitting; });
    EXPECT_EQ(form->submitButton()->text(), QStringLiteral("提交中…"));
    EXPECT_FALSE(form->reasonButtons().at(0)->isEnabled());
    EXPECT_FALSE(form->addButton()->isEnabled());
    testsupport::runUntil([&] { return answer.has_value(); });
    EXPECT_EQ(answer, true);
    EXPECT_EQ(sent(kReportsPath).last().json->at("reason_code"), "harassment");
    // The answer may come a turn of the event loop before the page object is gone, so pending
    // events are run first.
    testsupport::drainEvents();
    EXPECT_FALSE(page);
}

TEST_F(ReportTargetPageTest, BackAnswersFalseAndTheRecordsActionFollowsTheCapability)
{
    net.server.on(QStringLiteral("GET"), kCapabilitiesPath, FakeResponse::envelope({ { "enabled", true } }));
    host.resize(390, 844);
    host.show();
    auto opening = openPage({ QStringLiteral("community"), 3, std::nullopt, QStringLiteral("举报社区") });
    testsupport::drainEvents();
    ReportTargetPage *page = shownPage();
    ASSERT_TRUE(page);
    testsupport::runUntil([&] { return page->recordsAction()->isVisibleTo(page); });
    EXPECT_EQ(page->recordsAction()->text(), QStringLiteral("举报记录"));

    // Keeps the pick open until release(), which makes the intermediate state visible. A reason is
    // chosen meanwhile, so the disabled submit button can only be due to the running pick.
    picker->hold = true;
    page->form()->addButton()->click();
    testsupport::runUntil([&] { return picker->waiting(); });
    EXPECT_EQ(page->form()->addButton()->text(), QStringLiteral("选择中…"));
    page->form()->reasonButtons().at(0)->click();
    EXPECT_FALSE(page->form()->submitButton()->isEnabled());
    picker->next = { pickedShot(QStringLiteral("C:\\a.png")) };
    picker->release();
    testsupport::runUntil([&] { return !page->viewModel()->state().picking; });
    EXPECT_TRUE(page->form()->submitButton()->isEnabled());
    testsupport::drainEvents();
    auto *remove = page->form()->evidenceRow()->findChild<QToolButton *>(QStringLiteral("report-evidence-remove"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("移除截图"));

    // A reason and a screenshot are in the form, yet going back must answer false and send no
    // report.
    page->form()->appBar()->leadingButton()->click();
    testsupport::runUntil([&] { return answer.has_value(); });
    EXPECT_EQ(answer, false);
    EXPECT_TRUE(sent(kReportsPath).isEmpty());
}

} // namespace
