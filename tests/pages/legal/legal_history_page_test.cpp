/*
 * Drives the consent history page against a fake server and checks the body it shows in each
 * state: signed out, loading, records, empty and failed. Each test opens the page inside a page
 * stack through one harness, then lets the event loop run until the body view reaches the expected
 * state, because requests and document loads finish asynchronously. Where a test needs an account,
 * it registers the server's answer and signs in before opening. Taps on rows push further pages on
 * the same stack, so navigation is checked through the stack's depth and top page.
 */
#include "pages/legal/legal_history_page.h"

#include "components/common/async_body_notice.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/legal/legal_consent_record_card.h"
#include "components/legal/legal_html_document.h"
#include "components/legal/legal_html_view.h"
#include "components/legal/legal_page_stack.h"
#include "components/legal/legal_text_label.h"
#include "components/mine/mine_setting_row.h"
#include "pages/legal/historical_legal_document_page.h"
#include "support/run_task.h"
#include "viewmodels/legal/legal_history_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runUntil;

const QString kHistoryPath = QStringLiteral("/api/v2/me/legal-consents");

// Gives an empty string when the body is not a notice, or is null, so it can be polled while the
// page swaps one body view for another.
QString noticeText(QWidget *view)
{
    auto *notice = qobject_cast<AsyncBodyNotice *>(view);
    return notice ? notice->text() : QString();
}

// The fixture supplies the server, the container and the sign-in calls. The loader lambda captures
// this harness, so the harness must stay in place while the page can still load documents.
struct HistoryHarness : legaltest::LegalHistoryFixture {
    std::unique_ptr<LegalPageStack> stack;
    LegalHistoryPage *page = nullptr;
    QList<Json> documentsLoaded;
    bool documentFails = false;

    // Sign in before calling this if the page should begin loading at once. The page goes in as
    // the stack's first entry, so a depth of 1 means that nothing has been opened on top of it.
    void open(const QString &cursor = QString())
    {
        page = new LegalHistoryPage(*container, cursor, [this](Json document) -> QCoro::Task<QString> {
            // Recorded before the failure check, so a failed attempt counts too: one failure
            // followed by a successful retry leaves two entries.
            documentsLoaded.append(document);
            if (documentFails)
                throw std::runtime_error("Historical document hash mismatch");
            co_return QStringLiteral("<p>历史正文</p>");
        });
        stack = std::make_unique<LegalPageStack>(page);
        stack->resize(390, 800);
        stack->show();
    }

    // Looks the cards up afresh on each call, since the body view is replaced as the state
    // changes. The list is empty while a notice stands in for the records.
    QList<LegalConsentRecordCard *> cards() const { return page->bodyView()->findChildren<LegalConsentRecordCard *>(); }
};

TEST(LegalHistoryPage, SignedOutRequestsNothing)
{
    HistoryHarness harness;
    harness.open();
    EXPECT_EQ(harness.page->appBar()->title(), QStringLiteral("协议同意记录"));
    EXPECT_EQ(noticeText(harness.page->bodyView()), QStringLiteral("登录后可查看当前账号的记录"));
    // Lets pending work finish first; a request sent late would otherwise slip past the check
    // below.
    testsupport::runUntilSettled();
    EXPECT_TRUE(harness.server.requests().isEmpty());
}

TEST(LegalHistoryPage, ShowsOneCardPerRecordAndLeadsToOlderOnes)
{
    HistoryHarness harness;
    // Cursor 41 marks that older records exist. The second record gets its own purpose and time,
    // so the two cards can be told apart.
    Json data = legaltest::historyPage(QStringLiteral("41"), 2);
    data["items"][1]["purpose"] = "contact_match";
    // The stamp already carries the +08:00 offset, so the Beijing time on the card must read
    // 09:30:00 with no further shift.
    data["items"][1]["accepted_at"] = "2024-07-01T09:30:00+08:00";
    // One handler serves both pages: a request without a before parameter gets the two records,
    // and one with it gets a single record and an empty cursor, which ends the list.
    harness.server.on(QStringLiteral("GET"), kHistoryPath, [data](const RecordedRequest &request) {
        return FakeResponse::envelope(
            request.queryValue(QStringLiteral("before")) ? legaltest::historyPage(QString(), 1, "pp-0") : data);
    });
    harness.signIn("7");
    harness.open();
    // Checked before the event loop runs again, so the answer cannot have replaced the loading
    // text yet.
    EXPECT_EQ(noticeText(harness.page->bodyView()), QStringLiteral("正在读取记录"));
    runUntil([&] { return harness.cards().size() == 2; });

    const auto cards = harness.cards();
    EXPECT_EQ(cards.at(0)->titleLabel()->plainText(), QStringLiteral("协议确认"));
    EXPECT_EQ(cards.at(0)->timeLabel()->plainText(), QStringLiteral("同意时间：2024-07-01 04:00:00（北京时间）"));
    EXPECT_EQ(cards.at(1)->titleLabel()->plainText(), QStringLiteral("通讯录匹配"));
    EXPECT_EQ(cards.at(1)->timeLabel()->plainText(), QStringLiteral("同意时间：2024-07-01 09:30:00（北京时间）"));
    ASSERT_EQ(cards.at(0)->documentRows().size(), 2);
    EXPECT_EQ(cards.at(0)->documentRows().at(0)->titleLabel()->text(), QStringLiteral("隐私政策"));
    EXPECT_EQ(cards.at(0)->documentRows().at(0)->options().subtitle, QStringLiteral("版本 pp-1"));
    EXPECT_EQ(cards.at(0)->documentRows().at(1)->titleLabel()->text(), QStringLiteral("用户协议"));

    auto *older = harness.page->bodyView()->findChild<MineSettingRow *>(QStringLiteral("legal-history-older"));
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->titleLabel()->text(), QStringLiteral("更早的记录"));
    QTest::mouseClick(older, Qt::LeftButton);
    ASSERT_EQ(harness.stack->depth(), 2);
    auto *next = qobject_cast<LegalHistoryPage *>(harness.stack->top());
    ASSERT_NE(next, nullptr);
    // The cursor from the first answer travels into the new page, which sends it as the before
    // parameter of its own request.
    EXPECT_EQ(next->cursor(), QStringLiteral("41"));
    runUntil([&] { return !next->bodyView()->findChildren<LegalConsentRecordCard *>().isEmpty(); });
    // The last page has no way further back.
    EXPECT_EQ(next->bodyView()->findChild<MineSettingRow *>(QStringLiteral("legal-history-older")), nullptr);
    ASSERT_EQ(harness.server.requests().size(), 2);
    EXPECT_EQ(harness.server.requests().at(1).queryValue(QStringLiteral("before")), QStringLiteral("41"));

    // Back on the older page returns to the first, which keeps its records.
    QTest::mouseClick(next->appBar()->leadingButton(), Qt::LeftButton);
    EXPECT_EQ(harness.stack->depth(), 1);
    EXPECT_EQ(harness.cards().size(), 2);
}

TEST(LegalHistoryPage, EmptyAndFailedPages)
{
    HistoryHarness harness;
    // Counts the answers and also picks them: the first is a 500 error, later ones are a
    // successful page without records.
    int answers = 0;
    harness.server.on(QStringLiteral("GET"), kHistoryPath, [&](const RecordedRequest &) {
        ++answers;
        if (answers == 1)
            return FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } });
        return FakeResponse::envelope(legaltest::historyPage(QString(), 0));
    });
    harness.signIn("7");
    harness.open();
    runUntil([&] { return noticeText(harness.page->bodyView()) == QStringLiteral("记录读取失败，请稍后重试"); });
    // The wait above matched a non-empty notice text, so this cast cannot give null here.
    auto *notice = qobject_cast<AsyncBodyNotice *>(harness.page->bodyView());
    ASSERT_NE(notice->actionButton(), nullptr);
    EXPECT_EQ(notice->actionButton()->text(), QStringLiteral("重试"));
    notice->actionButton()->click();
    runUntil([&] { return noticeText(harness.page->bodyView()) == QStringLiteral("暂无协议同意记录"); });
    // One failed read and one retry; pressing the button must lead to exactly one more request.
    EXPECT_EQ(answers, 2);
}

TEST(LegalHistoryPage, AnotherAccountLoadsItsOwnRecordsAndSignOutStops)
{
    HistoryHarness harness;
    harness.server.on(QStringLiteral("GET"), kHistoryPath, FakeResponse::envelope(legaltest::historyPage(QString(), 1)));
    harness.signIn("7");
    harness.open();
    runUntil([&] { return harness.cards().size() == 1; });
    harness.signIn("8");
    // Wait for the second request before counting cards. The first account's single card would
    // satisfy the card count at once and prove nothing about the reload.
    runUntil([&] { return harness.server.requests().size() == 2; });
    runUntil([&] { return harness.cards().size() == 1; });

    harness.signOut();
    runUntil([&] { return noticeText(harness.page->bodyView()) == QStringLiteral("登录后可查看当前账号的记录"); });
    // Gives a stray reload after sign-out time to reach the server, so the unchanged count of two
    // means that none was sent.
    testsupport::runUntilSettled();
    EXPECT_EQ(harness.server.requests().size(), 2);
}

TEST(LegalHistoryPage, RecordRowsOpenTheVerifiedHistoricalText)
{
    HistoryHarness harness;
    harness.server.on(QStringLiteral("GET"), kHistoryPath, FakeResponse::envelope(legaltest::historyPage(QString(), 1)));
    harness.signIn("7");
    harness.open();
    runUntil([&] { return harness.cards().size() == 1; });

    // Set before the click, because the loader reads the flag when it runs, not when the page is
    // built.
    harness.documentFails = true;
    QTest::mouseClick(harness.cards().at(0)->documentRows().at(0), Qt::LeftButton);
    auto *document = qobject_cast<HistoricalLegalDocumentPage *>(harness.stack->top());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->appBar()->title(), QStringLiteral("隐私政策"));
    runUntil([&] { return noticeText(document->bodyView()) == QStringLiteral("正文读取或校验失败，请重试"); });
    ASSERT_EQ(harness.documentsLoaded.size(), 1);
    // The loader receives the record's own document entry, here revision pp-1, and not just a
    // title or type.
    EXPECT_EQ(harness.documentsLoaded.at(0).at("revision"), "pp-1");

    harness.documentFails = false;
    qobject_cast<AsyncBodyNotice *>(document->bodyView())->actionButton()->click();
    // Success swaps the notice for a document view, so the type of the body view signals the end
    // of the retry.
    runUntil([&] { return qobject_cast<LegalHtmlDocument *>(document->bodyView()) != nullptr; });
    EXPECT_TRUE(qobject_cast<LegalHtmlDocument *>(document->bodyView())->view()->toPlainText().contains(QStringLiteral("历史正文")));
    EXPECT_EQ(harness.documentsLoaded.size(), 2);
}

} // namespace
