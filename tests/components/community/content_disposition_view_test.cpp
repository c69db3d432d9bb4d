/*
 * Follows a moderation case from JSON to the text a content's author reads. The plain tests check
 * the timeline's lines, the summary's headline and detail, and the text prepared for a dispute.
 * The view test runs the whole path: a fake server answers, a provider in the container reads it,
 * and the view shows either the case or the fallback widget it was given. The number of requests
 * served decides the answer, so the test steps through the states by causing one more read at a
 * time.
 */
#include "components/community/content_disposition_body.h"
#include "components/community/content_disposition_view.h"
#include "components/community/moderation_timeline.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/community/community_moderation_providers.h"
#include "api/community/moderation_case.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "viewmodels/community/content_disposition_view_model.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::runUntil;

namespace {

ModerationCase dispositionCase(Json json)
{
    return ModerationCase::fromJson(json);
}

TEST(ModerationTimelineTest, TimesAreLocalMinutes)
{
    // TZ is Asia/Shanghai under ctest.
    EXPECT_EQ(moderationTime(Instant::parseIso(QStringLiteral("2025-03-03T01:05:00Z"))), QStringLiteral("2025-03-03 09:05"));
    // A missing time gives an empty string, which the timeline relies on below.
    EXPECT_EQ(moderationTime(std::nullopt), QString());
}

TEST(ModerationTimelineTest, LinesFollowTheKnownSteps)
{
    // A rejected case that carries a hold id reads as the platform lifting the hide. The order is
    // fixed: acceptance, decision, explanation, rule, closing note. The decision time 02:00 UTC
    // becomes 10:00 local.
    const ModerationCase revoked = dispositionCase(Json {{"status", "rejected"}, {"hold_moderation_id", 3},
        {"created_at", "2025-03-03T01:05:00Z"}, {"decided_at", "2025-03-04T02:00:00Z"}, {"decision_reason", "未违规"},
        {"rule_basis", "社区规范 3.1"}});
    EXPECT_EQ(ModerationTimeline::lines(revoked),
        (QStringList {QStringLiteral("已受理 2025-03-03 09:05"), QStringLiteral("平台已撤销隐藏 2025-03-04 10:00"),
            QStringLiteral("平台说明：未违规"), QStringLiteral("规则依据：社区规范 3.1"),
            QStringLiteral("本次隐藏已撤销；内容仍需满足其他展示条件。")}));
    // Once the content is restored, the note about remaining display conditions no longer applies
    // and is dropped.
    ModerationCase restored = revoked;
    restored.restored = true;
    EXPECT_FALSE(ModerationTimeline::lines(restored).contains(QStringLiteral("本次隐藏已撤销；内容仍需满足其他展示条件。")));
    // The acceptance line is there even without created_at, so it ends in a space with no time
    // after it.
    EXPECT_EQ(ModerationTimeline::lines(dispositionCase(Json {{"submitted_at", "2025-03-03T02:00:00Z"}})),
        (QStringList {QStringLiteral("已受理 "), QStringLiteral("已提交平台 2025-03-03 10:00")}));
}

TEST(ContentDispositionBodyTest, AHiddenCaseWaitingForThePlatformReadsAsATemporaryHide)
{
    // Both cases have the same status; only the submission action separates a temporary hide from
    // a referral, which falls back to the plain pending text with the case number.
    const auto hidden = ContentDispositionBody::summary(
        dispositionCase(Json {{"id", 15}, {"status", "platform_pending"}, {"submission_action", "hide"}}));
    EXPECT_EQ(hidden.first, QStringLiteral("内容暂时隐藏，等待平台审核"));
    EXPECT_EQ(hidden.second, QStringLiteral("本次隐藏尚未认定违规。平台会决定是否恢复公开展示。"));
    const auto referred = ContentDispositionBody::summary(
        dispositionCase(Json {{"id", 15}, {"status", "platform_pending"}, {"submission_action", "refer"}}));
    EXPECT_EQ(referred.first, QStringLiteral("平台审核中"));
    EXPECT_EQ(referred.second, QStringLiteral("处置编号：15"));
}

TEST(ContentDispositionBodyTest, TheDisputeNamesTheCaseAndTheContent)
{
    ContentDispositionBody body(dispositionCase(Json {{"id", 15}, {"target_type", "comment"}, {"target_id", 88}}));
    QString asked;
    QObject::connect(&body, &ContentDispositionBody::disputeRequested, [&asked](const QString &prefix) { asked = prefix; });
    // click() emits before it returns and the lambda is called directly, so the text can be
    // compared on the next line.
    body.disputeButton()->click();
    EXPECT_EQ(asked, QStringLiteral("内容处置异议\n处置编号：15\n内容类型：comment\n内容编号：88"));
}

class ContentDispositionViewTest : public ::testing::Test {
protected:
    // Declared before the container, whose override takes this fixture's client, and destroyed
    // after it.
    testsupport::NetworkClientFixture net;
    ProviderContainer container {{networkClientProvider.overrideWithValue(net.client())}};
    const QString path = QStringLiteral("/api/v1/me/content-dispositions");
};

TEST_F(ContentDispositionViewTest, TheCaseReplacesTheFallbackAndARefreshReloadsBoth)
{
    int reads = 0;
    net.server.on(QStringLiteral("GET"), path, [&reads](const testsupport::RecordedRequest &) {
        ++reads;
        // No case, then a case, then none again once the post is public again.
        if (reads == 2)
            return FakeResponse::envelope(Json {{"items", Json::array({Json {{"id", 15}, {"status", "confirmed"}}})}});
        // The first read succeeds with an empty list and the third fails with a 500. Both must end
        // with the fallback showing, so an earlier case does not stay on screen after a failed
        // read.
        return reads == 1 ? FakeResponse::envelope(Json {{"items", Json::array()}})
                          : FakeResponse::json(500, Json {{"code", 50000}, {"message", "x"}});
    });
    auto *fallback = new QLabel(QStringLiteral("动态详情暂时加载失败"));
    int changed = 0;
    ContentDispositionView view(std::make_shared<ContentDispositionViewModel>(container, 5), fallback);
    QObject::connect(&view, &ContentDispositionView::statusRefreshed, [&changed] { ++changed; });
    view.resize(390, 600);
    view.show();
    runUntil([&] { return reads == 1; });
    // The counter rises when the server handles the request, before the view has its answer.
    // Draining events lets the reply arrive, so the missing body means no case and not a pending
    // one.
    testsupport::drainEvents();
    EXPECT_FALSE(view.body());
    EXPECT_TRUE(fallback->isVisible());
    EXPECT_EQ(net.server.requests().front().rawQuery, QStringLiteral("target_type=post&target_id=5"));

    // Invalidating the provider is enough to cause the second read, because the view follows it.
    container.invalidate(contentDispositionProvider(5));
    runUntil([&] { return view.body() != nullptr; });
    EXPECT_TRUE(view.body()->isVisible());
    EXPECT_FALSE(fallback->isVisible());
    EXPECT_EQ(view.body()->headline()->text(), QStringLiteral("平台已确认下架"));

    view.body()->refreshButton()->click();
    // The signal goes out during the click itself, without waiting for the reload.
    EXPECT_EQ(changed, 1);
    runUntil([&] { return reads == 3 && fallback->isVisible(); });
    // Still one after the reload has finished: the signal follows the click and is not repeated
    // when the answer comes.
    EXPECT_EQ(changed, 1);
}

} // namespace
