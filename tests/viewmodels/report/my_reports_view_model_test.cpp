/*
 * Checks the list of a user's own reports: how pages merge, which text a failure shows, how a
 * session change is noticed and how reason codes become labels. The view model tests start its
 * paging store against a fake server and wait for the store to settle before reading it; the label
 * test calls a free function directly.
 */
#include "report_fixture.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/report/my_reports_view_model.h"

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

class MyReportsViewModelTest : public reporttest::ReportFixture {};

Json reportRow(qint64 id, const char *status)
{
    return Json { { "id", id }, { "status", status } };
}

TEST_F(MyReportsViewModelTest, ARepeatedReportKeepsItsFirstPlaceWithTheLatestContent)
{
    // Report 2 is on both pages, pending on the first and accepted on the second. The merged list
    // must read 3, 2, 1, with report 2 keeping its place but showing the newer status.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/reports"), [](const RecordedRequest &request) {
        if (!request.queryValue(QStringLiteral("cursor")))
            return FakeResponse::envelope(Json { { "items", Json::array({ reportRow(3, "pending"), reportRow(2, "pending") }) },
                { "next_cursor", "p2" }, { "has_more", true } });
        return FakeResponse::envelope(Json { { "items", Json::array({ reportRow(2, "accepted"), reportRow(1, "rejected") }) },
            { "next_cursor", nullptr }, { "has_more", false } });
    });
    MyReportsViewModel model(container);
    model.store()->start();
    testsupport::runUntil([&] { return model.store()->firstPageLoaded(); });
    // The second page has to be merged before the items are read, otherwise report 2 would still
    // show its old status.
    testsupport::runTask(model.store()->moreSettled());
    QStringList shown;
    for (const PagedItem &item : model.store()->items())
        shown << item.key + QLatin1Char('=') + pagedValue<ReportRecord>(item.value)->statusLabel();
    EXPECT_EQ(shown, (QStringList { "3=处理中", "2=举报已处理", "1=举报未被采纳" }));
    EXPECT_FALSE(model.store()->nextCursor());
}

TEST_F(MyReportsViewModelTest, AFailedFirstPageShowsTheServersMessageAndTheSessionChangeIsNoticed)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/reports"),
        FakeResponse::json(404, Json { { "code", 40400 }, { "message", "举报记录不存在" }, { "data", nullptr } }));
    MyReportsViewModel model(container);
    model.store()->start();
    testsupport::runUntil([&] { return model.store()->firstPageFailed(); });
    EXPECT_EQ(model.store()->count(), 0);
    EXPECT_EQ(MyReportsViewModel::failureText(model.store()->firstPageError()), "举报记录不存在");
    // An exception that carries no server message gets the general text; its own "x" must not
    // reach the user.
    EXPECT_EQ(MyReportsViewModel::failureText(std::make_exception_ptr(std::runtime_error("x"))), "举报记录加载失败，请重试");

    // Reporting the identity the container already holds must not raise the flag; only a different
    // one does.
    model.sessionIdentityChanged(container.read(sessionIdentityProvider));
    EXPECT_FALSE(model.state().sessionChanged);
    model.sessionIdentityChanged(SessionIdentity { 99, QStringLiteral("78") });
    EXPECT_TRUE(model.state().sessionChanged);
}

// Matching is case-sensitive, so "Spam" gets the same label as "other" and not the one for "spam".
TEST(ReportResultReasonTest, LabelsDifferFromTheFilingOnesAndUnknownCodesReadOther)
{
    const std::pair<const char *, const char *> cases[] = { { "spam", "垃圾广告" }, { "harassment", "骚扰辱骂" },
        { "violence", "暴力内容" }, { "fraud", "欺诈引流" }, { "illegal_content", "涉嫌违法" },
        { "privacy_violation", "侵犯隐私" }, { "copyright", "侵犯版权" }, { "platform_policy", "违反平台规则" },
        { "other", "其他原因" }, { "", "其他原因" }, { "Spam", "其他原因" } };
    for (const auto &[code, label] : cases)
        EXPECT_EQ(reportResultReasonLabel(QString::fromUtf8(code)), QString::fromUtf8(label)) << code;
}

} // namespace
