/*
 * Checks how login labels for visible creators are fetched in batches, kept while valid and
 * removed on time, and when the hall redraws its relative times. A call to visible() sets the
 * wanted ids and runs the request loop, or just updates the ids if a loop is already running.
 * Answers go into a map by creator id, and one timer waits for the earliest expiry. reset()
 * forgets what was asked and dispose() ends the work, so late answers to either are dropped. A
 * fake clock supplies both time and timers, which makes each expiry exact.
 */
#include "viewmodels/hall/hall_summary_view_model.h"

#include "api/client/network_client_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "viewmodels/hall/hall_relabel_ticker.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runTask;
using testsupport::runUntil;

namespace {

const SessionIdentity kHallSummarySession { 2, QStringLiteral("7") };

QList<qint64> hallSummaryIdsOf(const RecordedRequest &request)
{
    QList<qint64> ids;
    for (const QString &id : request.queryValue(QStringLiteral("creator_ids")).value_or(QString()).split(u','))
        ids.append(id.toLongLong());
    return ids;
}

// Every asked creator gets a "within_15m" label valid for `validFor` seconds.
FakeResponse hallSummaryAnswer(const RecordedRequest &request, int validFor)
{
    Json items = Json::array();
    for (const qint64 id : hallSummaryIdsOf(request)) {
        items.push_back(Json { { "creator_id", id },
            { "recent_login", Json { { "bucket", "within_15m" }, { "valid_for_seconds", validFor } } } });
    }
    // Not asked for: ignored.
    items.push_back(Json { { "creator_id", 999 } });
    return FakeResponse::envelope(Json { { "items", items } });
}

class HallSummaryViewModelTest : public testing::Test {
protected:
    // Time and timers come from the same fake clock, so advancing it moves the expiry check and
    // the timer together. The session is read from `current` on each call, which lets a test
    // change accounts after the view model is built.
    std::shared_ptr<HallSummaryViewModel> makeViewModel()
    {
        HallSummaryViewModel::Dependencies dependencies;
        dependencies.repository = std::make_shared<NetworkHallSummaryRepository>(net.client(), [] { return true; });
        dependencies.monotonic = [this] { return clock.monotonic(); };
        dependencies.timers = &clock;
        dependencies.currentSession = [this] { return current; };
        dependencies.barrierRaised = [] { return false; };
        return std::make_shared<HallSummaryViewModel>(QStringLiteral("hall:0:null:0"), kHallSummarySession, dependencies);
    }

    void answerSummaries(std::function<FakeResponse(const RecordedRequest &)> handler)
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creator-hall-summaries"), std::move(handler));
    }

    // One inner list per request, in sending order, so both the batch size and the sequence can be
    // compared.
    [[nodiscard]] QList<QList<qint64>> batches() const
    {
        QList<QList<qint64>> sent;
        for (const RecordedRequest &request : net.server.requests())
            sent.append(hallSummaryIdsOf(request));
        return sent;
    }

    testsupport::NetworkClientFixture net;
    testsupport::FakeClock clock;
    SessionIdentity current = kHallSummarySession;
};

// Both ends are included: 41 to 45 gives five ids.
QList<qint64> hallIdRange(qint64 first, qint64 last)
{
    QList<qint64> ids;
    for (qint64 id = first; id <= last; ++id)
        ids.append(id);
    return ids;
}

TEST_F(HallSummaryViewModelTest, VisibleCreatorsAreAskedInBatchesOfTwentyOncePerReset)
{
    // The 30 ms delay keeps the loop busy long enough for a second report to meet it.
    answerSummaries([](const RecordedRequest &request) { return hallSummaryAnswer(request, 30).withDelay(30); });
    const auto viewModel = makeViewModel();
    auto loop = viewModel->visible(hallIdRange(1, 45), false);
    runUntil([this] { return net.server.requests().size() == 1; });
    // A second report while the loop runs only replaces what is visible.
    runTask(viewModel->visible(hallIdRange(1, 45), false));
    runTask(std::move(loop));
    // 45 ids are split into 20, 20 and 5. The second report named the same ids and added no batch.
    EXPECT_EQ(batches(), (QList<QList<qint64>> { hallIdRange(1, 20), hallIdRange(21, 40), hallIdRange(41, 45) }));
    EXPECT_EQ(net.server.requests().front().queryValue(QStringLiteral("include_activity")), QStringLiteral("false"));
    EXPECT_EQ(viewModel->state().size(), 45);
    EXPECT_FALSE(viewModel->state().contains(999));

    // Known creators are not asked again; new ones are, until a reset forgets them all.
    runTask(viewModel->visible({ 44, 45, 46 }, true));
    // 44 and 45 are already known, so the request holds 46 alone.
    EXPECT_EQ(batches().back(), QList<qint64> { 46 });
    EXPECT_EQ(net.server.requests().back().queryValue(QStringLiteral("include_activity")), QStringLiteral("true"));
    viewModel->reset();
    EXPECT_TRUE(viewModel->state().isEmpty());
    runTask(viewModel->visible({ 44 }, false));
    EXPECT_EQ(batches().back(), QList<qint64> { 44 });

    // Inactive, or under another session: nothing is asked.
    viewModel->reset(false);
    // The number is taken while the view model is inactive. reset(true) then activates it again,
    // so only the changed session can stop the report for 51.
    const qsizetype sent = net.server.requests().size();
    runTask(viewModel->visible({ 50 }, false));
    viewModel->reset(true);
    current = SessionIdentity { 3, QStringLiteral("8") };
    runTask(viewModel->visible({ 51 }, false));
    EXPECT_EQ(net.server.requests().size(), sent);
}

TEST_F(HallSummaryViewModelTest, AFailedBatchIsSilentAndNotAskedAgain)
{
    answerSummaries([](const RecordedRequest &) { return FakeResponse::json(500, Json::object()); });
    const auto viewModel = makeViewModel();
    runTask(viewModel->visible({ 1, 2 }, false));
    // The ids count as asked even though the request failed. Without that, each report of the same
    // cards would repeat a failing request.
    runTask(viewModel->visible({ 1, 2 }, false));
    EXPECT_EQ(net.server.requests().size(), 1);
    EXPECT_TRUE(viewModel->state().isEmpty());
}

TEST_F(HallSummaryViewModelTest, LabelsLapseOnTheMonotonicClock)
{
    // Creator 1 is asked for alone and gets 10 seconds; the later request for creator 2 gets 30.
    answerSummaries([](const RecordedRequest &request) {
        return hallSummaryAnswer(request, request.queryValue(QStringLiteral("creator_ids")) == QStringLiteral("1") ? 10 : 30);
    });
    const auto viewModel = makeViewModel();
    runTask(viewModel->visible({ 1 }, false));
    clock.advance(5s);
    runTask(viewModel->visible({ 1, 2 }, false));
    EXPECT_EQ(viewModel->state().value(1).summary.recentLoginLabel, QStringLiteral("15分钟内登录"));
    // Creator 2 was asked for at 5 s and is valid for 30, so it expires at 35 s. Creator 1 still
    // expires at 10 s, and the single timer aims there.
    EXPECT_EQ(viewModel->state().value(2).expiresAt, 35s);
    EXPECT_EQ(clock.pendingTimerCount(), 1) << "one timer, aimed at the earliest expiry";

    clock.setNow(clock.now() + std::chrono::hours(2)); // the wall clock does not count
    // 5 s + 4.9 s = 9.9 s, just before creator 1's expiry at 10 s; the next 100 ms reach it. A
    // further 25 s lead to 35 s, where creator 2 lapses and no timer is left.
    clock.advance(4900ms);
    EXPECT_TRUE(viewModel->state().value(1).summary.recentLoginLabel);
    clock.advance(100ms);
    EXPECT_FALSE(viewModel->state().value(1).summary.recentLoginLabel);
    EXPECT_EQ(viewModel->state().value(1).summary.recentLoginValidFor, 0us);
    EXPECT_TRUE(viewModel->state().value(2).summary.recentLoginLabel);
    clock.advance(25s);
    EXPECT_FALSE(viewModel->state().value(2).summary.recentLoginLabel);
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST_F(HallSummaryViewModelTest, AnAnswerLaterThanItsValidityHasNoLabel)
{
    answerSummaries([](const RecordedRequest &request) { return hallSummaryAnswer(request, 10).withDelay(100); });
    const auto viewModel = makeViewModel();
    auto loop = viewModel->visible({ 1 }, false);
    runUntil([this] { return net.server.requests().size() == 1; });
    // Validity counts from the request, not from the arrival: 11 s pass while the answer is on its
    // way, more than its 10. The creator is still stored, but without a label and without a timer.
    clock.advance(11s);
    runTask(std::move(loop));
    ASSERT_TRUE(viewModel->state().contains(1));
    EXPECT_FALSE(viewModel->state().value(1).summary.recentLoginLabel);
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST_F(HallSummaryViewModelTest, AnswersAfterAResetOrDisposalAreDropped)
{
    answerSummaries([](const RecordedRequest &request) { return hallSummaryAnswer(request, 30).withDelay(50); });
    const auto viewModel = makeViewModel();
    auto loop = viewModel->visible({ 1, 2 }, false);
    // The reset must come after the first request was sent; otherwise there would be no old answer
    // to drop.
    runUntil([this] { return net.server.requests().size() == 1; });
    viewModel->reset();
    // The running loop goes on with what the next report makes visible.
    runTask(viewModel->visible({ 3 }, false));
    runTask(std::move(loop));
    EXPECT_EQ(viewModel->state().keys(), QList<qint64> { 3 });

    auto late = viewModel->visible({ 4 }, false);
    // The third request is the one for creator 4, after { 1, 2 } and { 3 }. Disposal thus happens
    // with that answer still open, and it may neither change the map nor start a timer.
    runUntil([this] { return net.server.requests().size() == 3; });
    viewModel->dispose();
    runTask(std::move(late));
    EXPECT_FALSE(viewModel->state().contains(4));
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST(HallRelabelTickerTest, RedrawsEveryMinuteWhileTheActivitySortIsInFront)
{
    testsupport::FakeClock clock;
    bool inFront = true;
    // The callback is asked at each tick, so the ticker follows later changes of `inFront` without
    // another update().
    HallRelabelTicker ticker(clock, [&inFront] { return inFront; });
    int relabels = 0;
    QObject::connect(&ticker, &HallRelabelTicker::relabel, [&relabels] { ++relabels; });

    // Each call has a different one of the three conditions false; the ticker runs only when all
    // are true.
    ticker.update(false, true, true);
    ticker.update(true, true, false);
    ticker.update(true, false, true);
    EXPECT_FALSE(ticker.isRunning());

    // Five minutes after the post the card says 5分钟前; one tick later it is redrawn as 6分钟前.
    const Instant published = clock.now() - 5min;
    EXPECT_EQ(hallPublishedLabel(published, clock.now()), QStringLiteral("5分钟前"));
    ticker.update(true, true, true);
    ticker.update(true, true, true);
    // Repeating the same update keeps the running timer and does not add a second one.
    EXPECT_EQ(clock.pendingTimerCount(), 1);
    clock.advance(60s);
    EXPECT_EQ(relabels, 1);
    EXPECT_EQ(hallPublishedLabel(published, clock.now()), QStringLiteral("6分钟前"));

    // A tick behind another page redraws nothing. `inFront` is true again before stop(), so the
    // last check shows that stopping alone ends the redraws.
    inFront = false;
    clock.advance(60s);
    EXPECT_EQ(relabels, 1);
    inFront = true;
    ticker.stop();
    clock.advance(60s);
    EXPECT_EQ(relabels, 1);
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

} // namespace
