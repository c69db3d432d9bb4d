/*
 * Checks the account termination agreement page against a loopback server: loading with progress,
 * the rules of the progress bar, and failure followed by a reload. A harness owns the server and
 * the page and records the web view's signals in order, so tests can compare both the final state
 * and the sequence that led to it. Answers have to be registered before the page is opened,
 * because opening starts the request. One test calls the page's handlers directly while the server
 * stays silent, and another needs no server at all.
 */
#include "pages/legal/account_termination_agreement_page.h"

#include "components/common/async_body_notice.h"
#include "components/legal/legal_html_view.h"
#include "components/legal/legal_text_label.h"
#include "components/legal/legal_web_view.h"
#include "components/mine/mine_detail_scaffold.h"
#include "support/fake_api_server.h"
#include "support/run_task.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::runUntil;

const QString kPath = QStringLiteral("/legal/termination.html");

// The paragraphs run from 0 to 3999, so the test can look for "第3999条" as proof that the end of
// the body arrived. The link is there to be missing from the shown text.
QByteArray agreementHtml()
{
    QByteArray html = "<html><head><title>注销</title></head><body><h1>账号注销协议</h1>"
                      "<p><a href=\"https://elsewhere.example/\">外链</a></p>";
    // Long enough to arrive in more than one network read.
    for (int i = 0; i < 4000; ++i)
        html += "<p>第" + QByteArray::number(i) + "条</p>";
    return html + "</body></html>";
}

// The signal handlers capture this, so a harness has to stay where it was created. The page is
// declared after the server and is therefore destroyed before it.
struct PageHarness {
    FakeApiServer server;
    std::unique_ptr<AccountTerminationAgreementPage> page;
    QList<std::pair<QString, int>> events;

    // Watching begins once the page is built and shown, so a signal sent during those steps is not
    // recorded. The tests accordingly look at the end of the list and do not expect a "start" in
    // it.
    void open()
    {
        page = std::make_unique<AccountTerminationAgreementPage>(QUrl(server.baseUrl() + kPath));
        page->resize(390, 700);
        page->show();
        watch();
    }

    // Connects to the view that is current now. A reload creates another view, whose signals are
    // not recorded unless this is called again.
    void watch()
    {
        LegalWebView *view = page->webView();
        QObject::connect(view, &LegalWebView::loadStarted, page.get(), [this] { events.append({ QStringLiteral("start"), 0 }); });
        QObject::connect(view, &LegalWebView::progressChanged, page.get(),
            [this](int p) { events.append({ QStringLiteral("progress"), p }); });
        QObject::connect(view, &LegalWebView::loadStopped, page.get(), [this] { events.append({ QStringLiteral("stop"), 0 }); });
        // The number tells the kinds of error apart: 1 for the main frame, 0 for a part of the
        // page.
        QObject::connect(view, &LegalWebView::loadFailed, page.get(),
            [this](bool main, const QString &) { events.append({ QStringLiteral("error"), main ? 1 : 0 }); });
    }
};

TEST(AccountTerminationAgreementPage, LoadsTheLivePageWithProgress)
{
    PageHarness harness;
    harness.server.on(QStringLiteral("GET"), kPath, FakeResponse::raw(200, agreementHtml(), "text/html; charset=utf-8"));
    harness.open();
    EXPECT_EQ(harness.page->scaffold()->title(), QStringLiteral("账号注销协议"));
    // Read before the event loop has been run by the test, so this is the state the page opens in.
    EXPECT_TRUE(harness.page->state().loading);
    EXPECT_TRUE(harness.page->progressBar()->isVisible());

    // A progress of 100 ends the loading state before the stop arrives; the text is shown at the stop.
    runUntil([&] { return !harness.events.isEmpty() && harness.events.last().first == QStringLiteral("stop"); });
    EXPECT_FALSE(harness.page->state().loading);
    // The state keeps progress as a fraction, so 100 from the signal is 1.0 here.
    EXPECT_EQ(harness.page->state().progress, 1.0);
    EXPECT_FALSE(harness.page->state().errorText.has_value());
    EXPECT_FALSE(harness.page->progressBar()->isVisible());
    ASSERT_NE(harness.page->webView()->htmlView(), nullptr);
    const QString text = harness.page->webView()->htmlView()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("第3999条")));
    // Shown as every legal text is: the link is gone.
    EXPECT_FALSE(harness.page->webView()->htmlView()->toHtml().contains(QStringLiteral("elsewhere.example")));
    EXPECT_EQ(harness.page->webView()->property("viewKey").toString(), harness.server.baseUrl() + kPath);

    // Stops the test before the index size() - 2 below could turn negative.
    ASSERT_GE(harness.events.size(), 2);
    EXPECT_EQ(harness.events.last().first, QStringLiteral("stop"));
    EXPECT_EQ(harness.events.at(harness.events.size() - 2), (std::pair { QStringLiteral("progress"), 100 }));
    EXPECT_EQ(harness.server.requestCount(QStringLiteral("GET"), kPath), 1);
    // The document is requested without the authorization header.
    EXPECT_FALSE(harness.server.requests().at(0).hasHeader("authorization"));
}

TEST(AccountTerminationAgreementPage, ProgressBarRules)
{
    PageHarness harness;
    // The request stays unanswered, so no load result interferes and the direct calls below decide
    // the state.
    harness.server.on(QStringLiteral("GET"), kPath, FakeResponse::never());
    harness.open();
    AccountTerminationAgreementPage &page = *harness.page;
    QProgressBar *bar = page.progressBar();

    // No value yet: the bar runs without one.
    page.onProgress(0);
    EXPECT_TRUE(bar->isVisible());
    // A QProgressBar whose minimum and maximum are both 0 shows a busy animation in place of a
    // percentage. The first real value, 40, brings the maximum back to 100.
    EXPECT_EQ(bar->maximum(), 0);
    page.onProgress(40);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 40);
    // Above 99 the load counts as done before the stop arrives.
    page.onProgress(100);
    EXPECT_FALSE(page.state().loading);
    EXPECT_FALSE(bar->isVisible());
    page.onLoadStopped();
    EXPECT_EQ(page.state().progress, 1.0);

    // A failing sub-resource changes nothing; a main-frame failure shows the error.
    page.onLoadStarted();
    EXPECT_TRUE(bar->isVisible());
    page.onError(false);
    EXPECT_FALSE(page.state().errorText.has_value());
    EXPECT_TRUE(bar->isVisible());
    page.onError(true);
    EXPECT_EQ(page.state().errorText, QStringLiteral("无法打开注销协议，请检查网络后重试"));
    EXPECT_TRUE(page.errorView()->isVisible());
}

TEST(AccountTerminationAgreementPage, FailureOffersReloadOfTheSameAddress)
{
    PageHarness harness;
    int answers = 0;
    harness.server.on(QStringLiteral("GET"), kPath, [&](const auto &) {
        // Only the first request gets the 503. The counter goes up before the comparison, so the
        // reload, as the second request, receives the text.
        return ++answers == 1 ? FakeResponse::raw(503, "busy") : FakeResponse::raw(200, "<p>协议正文</p>", "text/html");
    });
    harness.open();
    runUntil([&] { return harness.page->state().errorText.has_value(); });
    EXPECT_TRUE(harness.page->errorView()->isVisible());
    EXPECT_EQ(harness.page->errorView()->text(),
        QStringLiteral("无法打开注销协议，请检查网络后重试"));
    EXPECT_EQ(harness.page->reloadButton()->text(), QStringLiteral("重新加载"));
    EXPECT_EQ(harness.events.last(), (std::pair { QStringLiteral("error"), 1 }));

    // Kept only to compare addresses. It must not be used after the click, since the reload puts
    // another view in its place.
    LegalWebView *first = harness.page->webView();
    harness.page->reloadButton()->click();
    EXPECT_NE(harness.page->webView(), first);
    EXPECT_TRUE(harness.page->state().loading);
    EXPECT_FALSE(harness.page->errorView()->isVisible());
    EXPECT_TRUE(harness.page->progressBar()->isVisible());
    // Loading ends on success and on failure alike, so the missing error text is checked
    // separately afterwards.
    runUntil([&] { return !harness.page->state().loading; });
    EXPECT_FALSE(harness.page->state().errorText.has_value());
    EXPECT_EQ(harness.server.requestCount(QStringLiteral("GET"), kPath), 2);
}

TEST(AccountTerminationAgreementPage, UnreachableServerIsAnError)
{
    // Port 1 on the loopback address normally has no listener, so the connection is refused
    // without any outside network.
    AccountTerminationAgreementPage page(QUrl(QStringLiteral("http://127.0.0.1:1/legal/termination.html")));
    page.show();
    runUntil([&] { return page.state().errorText.has_value(); });
    EXPECT_FALSE(page.state().loading);
}

} // namespace
