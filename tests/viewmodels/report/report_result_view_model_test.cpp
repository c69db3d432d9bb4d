/*
 * Checks that the result model reads report 31 without being asked, turns a failed read into an
 * error and recovers on refresh.
 */
#include "report_fixture.h"
#include "viewmodels/report/report_result_view_model.h"

namespace {

using testsupport::FakeResponse;

class ReportResultViewModelTest : public reporttest::ReportFixture {};

TEST_F(ReportResultViewModelTest, AFailedReadShowsItsErrorAndRefreshReadsTheReportAgain)
{
    int reads = 0;
    // The first read fails and later ones succeed, so the final count of two proves that the
    // refresh sent a request of its own.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/reports/31"), [&](const auto &) {
        if (++reads == 1)
            return FakeResponse::json(500, Json { { "code", 50000 }, { "message", "x" }, { "data", nullptr } });
        return FakeResponse::envelope(Json { { "id", 31 }, { "status", "accepted" } });
    });
    ReportResultViewModel model(container, 31);
    EXPECT_EQ(model.reportId(), 31);
    // The error has to be settled before the refresh, or the two reads could not be told apart.
    testsupport::runUntil([&] { return model.state().hasError(); });
    EXPECT_FALSE(model.state().hasValue());

    model.refresh();
    testsupport::runUntil([&] { return model.state().hasValue(); });
    EXPECT_EQ(model.state().value().id, 31);
    EXPECT_EQ(model.state().value().statusLabel(), "举报已处理");
    EXPECT_EQ(reads, 2);
}

} // namespace
