/*
 * Walks one routed page through its whole life in a single test: a first read that fails, a retry
 * that succeeds, a refresh, a dispute that opens the feedback page, and two pops back. The fake
 * server counts the reads, and that count both picks the reply and tells the test when the refresh
 * has been sent. The order of the waits matters, since the later steps use views that are current
 * only once the earlier ones have settled.
 */
#include "pages/community/content_disposition_page.h"

#include "components/community/content_disposition_body.h"
#include "main/app_entry.h"
#include "pages/mine/help_feedback_page.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"

#include "viewmodels/post/post_detail_fixture.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace postdetailtest;
using testsupport::runUntil;

namespace {

// The case page through the application's own registrars and router, signed in as user 77.
class ContentDispositionPageTest : public PostDetailFixture {};

TEST_F(ContentDispositionPageTest, TheRoutedCaseOffersItsRefreshAndADispute)
{
    int reads = 0;
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/content-dispositions/15"), [&reads](const RecordedRequest &) {
        ++reads;
        // Just the first read fails, which brings up the error view; reads 2 and 3 return the same
        // rejected case.
        if (reads == 1)
            return FakeResponse::json(500, Json {{"code", 50000}, {"message", "稍后再试"}});
        return FakeResponse::envelope(Json {{"id", 15}, {"target_type", "comment"}, {"target_id", 88},
            {"status", "rejected"}, {"hold_moderation_id", 4}, {"created_at", "2025-03-03T01:05:00Z"},
            {"decided_at", "2025-03-04T02:00:00Z"}, {"decision_reason", "未发现违规"}});
    });
    AppEntry::registerBuiltInFeatures();
    const std::shared_ptr<AppRouter> router = container.read(routerRefProvider);
    QWidget *window = router->view();
    window->resize(390, 844);
    window->show();
    router->start();
    runUntil([&] { return router->currentPage() != nullptr; });
    auto pushed = router->push(QStringLiteral("/mine/content-dispositions/15"));
    runUntil([&] { return qobject_cast<ContentDispositionPage *>(router->currentPage()) != nullptr; });
    auto *page = qobject_cast<ContentDispositionPage *>(router->currentPage());
    runUntil([&] { return page->currentView() == page->errorView(); });
    EXPECT_TRUE(page->errorView()->findChild<QLabel *>() != nullptr);

    QPushButton *retry = nullptr;
    for (QPushButton *button : page->errorView()->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("重试"))
            retry = button;
    ASSERT_TRUE(retry);
    retry->click();
    runUntil([&] { return page->body() && page->currentView() == page->body(); });
    EXPECT_EQ(page->body()->headline()->text(), QStringLiteral("平台已撤销隐藏"));

    page->body()->refreshButton()->click();
    // Read 1 failed and read 2 came from the retry, so a third proves that the refresh button sent
    // its own request.
    runUntil([&] { return reads == 3; });
    // The count rises while the server answers, which can be before the page has the reply, so
    // pending events run before the view is checked.
    testsupport::drainEvents();
    EXPECT_EQ(page->currentView(), page->body());

    page->body()->disputeButton()->click();
    runUntil([&] { return qobject_cast<HelpFeedbackPage *>(router->currentPage()) != nullptr; });
    auto *feedback = qobject_cast<HelpFeedbackPage *>(router->currentPage());
    EXPECT_EQ(feedback->type(), FeedbackType::serviceSuggestion);
    EXPECT_EQ(feedback->prefixLabel()->text(), QStringLiteral("内容处置异议\n处置编号：15\n内容类型：comment\n内容编号：88"));
    const QString folder = qEnvironmentVariable("POSTDETAIL_SHOTS_DIR");
    EXPECT_TRUE(router->pop());
    // Comparing with the earlier pointer shows that the same page instance is back, not a new one
    // for the route.
    runUntil([&] { return router->currentPage() == page; });
    if (!folder.isEmpty())
        window->grab().save(folder + QStringLiteral("/content-disposition.png"));
    EXPECT_TRUE(router->pop());
    testsupport::runTask(std::move(pushed));
}

} // namespace
