#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "viewmodels/community/community_report_task_detail_view_model.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kReportTaskPath = QStringLiteral("/api/v2/communities/201/report-tasks/42");
const QString kReportTaskSubmissionsPath = QStringLiteral("/api/v2/communities/201/report-tasks/42/submissions");

class CommunityReportTaskDetailViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user id matters later: a test reports identity 78, which differs from this 77 and so
        // counts as another session.
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a77"), QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("77") });
        // Events raised by signing in are delivered here, before a test builds its model, so they
        // can't reach the model as a later change.
        testsupport::drainEvents();
        net.server.on(QStringLiteral("GET"), kReportTaskPath,
            FakeResponse::envelope({ { "id", 42 }, { "status", "pending" }, { "can_submit", true } }));
    }

    // A reason asker that answers at once and counts its questions.
    [[nodiscard]] CommunityReportTaskDetailViewModel::ReasonAsker answering(std::optional<ReportTaskAnswerReason> reason)
    {
        // A coroutine lambda reads its captures from the lambda object, so that object must
        // outlive the task it started.
        return [this, reason](bool hide) -> QCoro::Task<std::optional<ReportTaskAnswerReason>> {
            asked.append(hide);
            co_return reason;
        };
    }

    // Filters by path, so the reads of the case itself never count as answers sent.
    [[nodiscard]] QList<RecordedRequest> submissions() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : net.server.requests())
            if (request.path == kReportTaskSubmissionsPath)
                out << request;
        return out;
    }

    // One entry per question, in order: true when the action was "hide", false for "refer".
    QList<bool> asked;
    testsupport::NetworkClientFixture net;
    // Declared after net because its initializer calls net.client(); it is also destroyed first,
    // while the client's owner still exists.
    ProviderContainer container { { networkClientProvider.overrideWithValue(net.client()) } };
};

TEST_F(CommunityReportTaskDetailViewModelTest, AFailedAnswerIsRetriedUnderItsKeyAndASuccessReplacesTheCase)
{
    int attempts = 0;
    // The first POST gets 429 and later ones succeed, so one test covers the failure and its
    // retry.
    net.server.on(QStringLiteral("POST"), kReportTaskSubmissionsPath, [&attempts](const RecordedRequest &) {
        if (++attempts == 1)
            return FakeResponse::json(429, { { "code", 42901 }, { "message", "操作太频繁，请稍后重试" } });
        return FakeResponse::envelope(
            { { "id", 42 }, { "status", "platform_pending" }, { "submission_action", "hide" }, { "can_submit", false } });
    });
    CommunityReportTaskDetailViewModel model(container, 201, 42);
    testsupport::runTask(model.reload());
    ASSERT_TRUE(model.state().answerable());

    const ReportTaskAnswerReason reason { QStringLiteral("spam"), std::nullopt };
    testsupport::runTask(model.answer(QStringLiteral("hide"), answering(reason)));
    EXPECT_EQ(model.state().message, QStringLiteral("操作太频繁，请稍后重试"));
    EXPECT_TRUE(model.state().messageIsError);
    EXPECT_FALSE(model.state().submitting);
    EXPECT_TRUE(model.state().answerable());
    // The key's name joins action, reason code and note with "|", and an absent note reads "null".
    // A failed answer leaves the entry in place for the retry.
    EXPECT_EQ(model.submissionKeys().keys(), QStringList { QStringLiteral("hide|spam|null") });

    testsupport::runTask(model.answer(QStringLiteral("hide"), answering(reason)));
    ASSERT_EQ(submissions().size(), 2);
    // The same key on both requests marks them as one operation, though the reason was asked for
    // again.
    EXPECT_EQ(submissions().at(0).header("Idempotency-Key"), submissions().at(1).header("Idempotency-Key"));
    EXPECT_FALSE(submissions().at(0).header("Idempotency-Key").isEmpty());
    // An absent note is sent as an explicit JSON null, not left out.
    EXPECT_EQ(submissions().at(1).json,
        (Json { { "action", "hide" }, { "reason_code", "spam" }, { "reason_note", nullptr } }));
    EXPECT_EQ(model.state().message, CommunityReportTaskDetailViewModel::kSubmitted);
    EXPECT_EQ(model.state().moderationCase->statusLabel(), QStringLiteral("平台审核中"));
    EXPECT_FALSE(model.state().answerable());
    // Success drops the key, so it can't be reused for a later answer.
    EXPECT_TRUE(model.submissionKeys().isEmpty());
    EXPECT_EQ(asked, (QList<bool> { true, true }));

    // Once handed over, nothing more is asked or sent.
    testsupport::runTask(model.answer(QStringLiteral("refer"), answering(reason)));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(submissions().size(), 2);
}

TEST_F(CommunityReportTaskDetailViewModelTest, AnotherIntentTakesAnotherKeyAndADismissedSheetSendsNothing)
{
    net.server.on(QStringLiteral("POST"), kReportTaskSubmissionsPath,
        FakeResponse::json(409, { { "code", 40903 }, { "message", "该举报已处理，请刷新后查看" } }));
    CommunityReportTaskDetailViewModel model(container, 201, 42);
    testsupport::runTask(model.reload());

    // An empty optional means the sheet was dismissed: the question is asked, but submitting ends
    // false and no message is raised.
    testsupport::runTask(model.answer(QStringLiteral("refer"), answering(std::nullopt)));
    EXPECT_EQ(asked, QList<bool> { false });
    EXPECT_TRUE(submissions().isEmpty());
    EXPECT_FALSE(model.state().submitting);
    EXPECT_EQ(model.state().messageSerial, 0u);

    testsupport::runTask(model.answer(
        QStringLiteral("refer"), answering(ReportTaskAnswerReason { QStringLiteral("other"), QStringLiteral("引流") })));
    testsupport::runTask(model.answer(QStringLiteral("hide"), answering(ReportTaskAnswerReason { QStringLiteral("other"), QStringLiteral("引流") })));
    ASSERT_EQ(submissions().size(), 2);
    // The two intents share reason and note and differ only in the action, which is enough to need
    // a new key.
    EXPECT_NE(submissions().at(0).header("Idempotency-Key"), submissions().at(1).header("Idempotency-Key"));
    EXPECT_EQ(model.state().message, QStringLiteral("该举报已处理，请刷新后查看"));
    // Both answers failed with 409, so both keys are still held.
    EXPECT_EQ(model.submissionKeys().size(), 2);
    EXPECT_TRUE(model.submissionKeys().contains(QStringLiteral("refer|other|引流")));
}

TEST_F(CommunityReportTaskDetailViewModelTest, AFailedReadClearsTheCaseAndAnotherSessionHidesIt)
{
    CommunityReportTaskDetailViewModel model(container, 201, 42);
    testsupport::runTask(model.reload());
    EXPECT_TRUE(model.state().moderationCase);

    // Removes the successful GET reply from SetUp before the 404 takes its path.
    net.server.clearHandlers();
    net.server.on(QStringLiteral("GET"), kReportTaskPath,
        FakeResponse::json(404, { { "code", 40401 }, { "message", "举报待办不存在" } }));
    testsupport::runTask(model.reload());
    EXPECT_FALSE(model.state().moderationCase);
    EXPECT_EQ(model.state().error, QStringLiteral("举报待办不存在"));
    EXPECT_FALSE(model.state().loading);

    model.sessionIdentityChanged(SessionIdentity { 99, QStringLiteral("78") });
    EXPECT_TRUE(model.state().sessionChanged);
    EXPECT_FALSE(model.state().answerable());
}

} // namespace
