/*
 * Tests the shared membership views and the object that ties reading to a screen's visibility. The
 * summary test turns a hand-built status, plus whether it is verified and whether a read is
 * running, into the lines shown; it compares the full list, so an extra line fails as well as a
 * missing one. The lifecycle test moves a screen in and out of view and counts refreshes and
 * observations. Its steps build on each other, as counts and tokens carry on from one step to the
 * next.
 */
#include "api/membership/membership_status.h"
#include "components/membership/membership_read_lifecycle.h"
#include "components/membership/membership_shared_views.h"
#include "platform/lifecycle/app_foreground.h"
#include "support/run_task.h"

#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// 01:07 UTC is 09:07 in the tests' time zone, so an end 24 hours later reads 2026.01.06 09:07.
const Instant kSummaryNow = *Instant::parseIso(QStringLiteral("2026-01-05T01:07:00Z"));

// The start is derived as 24 hours before the end; without an end both stay unset. Leaving
// autoRenew out means the source says nothing about renewal, which is not the same as false.
MembershipSource summarySource(const char *channel, const char *state, std::optional<Instant> end, bool trial = false,
    std::optional<bool> autoRenew = std::nullopt)
{
    MembershipSource source;
    source.orderId = QStringLiteral("o");
    source.channel = QString::fromLatin1(channel);
    source.sourceState = QString::fromLatin1(state);
    source.trial = trial;
    source.autoRenew = autoRenew;
    if (end) {
        source.start = *end - 24h;
        source.end = end;
    }
    return source;
}

TEST(MembershipSharedViewsTest, WritesDatesInLocalTime)
{
    // TZ is Asia/Shanghai in the tests.
    EXPECT_EQ(membershipDate(kSummaryNow), QStringLiteral("2026.01.05 09:07"));
    EXPECT_EQ(membershipDate(std::nullopt), QStringLiteral("待同步"));
}

TEST(MembershipSharedViewsTest, TheStatusSummarySaysWhatTheStatusHolds)
{
    struct Case {
        const char *name;
        // A function rather than a value, so each case builds its own status from the shared base
        // when its turn comes.
        std::function<std::optional<MembershipStatus>()> status;
        bool verified;
        bool loading;
        QStringList lines;
    };
    // No interval and no source are set, and as it stands this reads as never having been a
    // member. Having no status at all is a different case, with its own texts.
    const auto base = [] {
        MembershipStatus status;
        status.entitlementRevision = QStringLiteral("r");
        status.serverTime = kSummaryNow;
        status.displayEnvironment = QStringLiteral("production");
        return status;
    };
    const std::vector<Case> cases = {
        { "nothing yet", [] { return std::nullopt; }, false, true, { QStringLiteral("正在获取会员状态…") } },
        { "nothing read", [] { return std::nullopt; }, false, false, { QStringLiteral("尚未取得会员状态，请刷新重试") } },
        { "never a member", [&] { return base(); }, true, false, { QStringLiteral("尚未开通会员") } },
        { "active on the App Store in the sandbox",
            [&] {
                // This case fills in state, test environment, end, source and renewal, in that
                // order. The source passes autoRenew as false, which gives the line saying that
                // renewal is off.
                MembershipStatus s = base();
                s.activeNow = true;
                s.displayEnvironment = QStringLiteral("sandbox");
                s.currentContiguousInterval = MembershipInterval { kSummaryNow - 1h, kSummaryNow + 24h };
                s.sources = { summarySource("apple_iap", "current", kSummaryNow + 24h, false, false) };
                return s;
            },
            true, false,
            { QStringLiteral("当前会员有效"), QStringLiteral("测试环境 · Apple 沙盒会员"),
                QStringLiteral("当前有效至 2026.01.06 09:07"), QStringLiteral("来源 Apple 订阅"),
                QStringLiteral("自动续订已关闭，当前权益按有效时段继续使用") } },
        { "sandbox without App Store sources",
            [&] {
                // The same sandbox environment gives no test line here, because the source is not
                // an Apple one. With autoRenew unset the source is described as renewed by hand.
                // Having a source also changes the headline from never opened to not valid now.
                MembershipStatus s = base();
                s.displayEnvironment = QStringLiteral("sandbox");
                s.sources = { summarySource("wechat_app", "current", kSummaryNow + 24h) };
                return s;
            },
            true, false, { QStringLiteral("当前无有效会员权益"), QStringLiteral("来源 微信支付 · 手动续购") } },
        { "expired, still being checked",
            [&] {
                // The later end counts: the first source ended at 07:07 local time and the second
                // at 09:07, and the text gives 09:07. An end equal to the server time is already
                // an expiry.
                MembershipStatus s = base();
                s.sources = { summarySource("alipay_app", "expired", kSummaryNow - 2h),
                    summarySource("alipay_app", "expired", kSummaryNow) };
                return s;
            },
            false, true,
            { QStringLiteral("会员已到期"), QStringLiteral("到期时间 2026.01.05 09:07"),
                QStringLiteral("正在核对最新状态，以上为最后已知结果，暂不进行新的购买。") } },
        { "an expired source ending later is not an expiry",
            [&] {
                // The end lies one hour after the server time, so the state "expired" alone is not
                // enough to call the membership expired. Unverified with no read running, the
                // status is shown as the last known one after a failed sync.
                MembershipStatus s = base();
                s.sources = { summarySource("alipay_app", "expired", kSummaryNow + 1h) };
                return s;
            },
            false, false,
            { QStringLiteral("当前无有效会员权益"), QStringLiteral("最新状态同步失败，以上为最后已知结果，暂不进行新的购买。") } },
        { "a later span", [&] {
             // The span starts a day after the server time and nothing is active, so the text
             // speaks of the gap before it.
             MembershipStatus s = base();
             s.futureIntervals = { MembershipInterval { kSummaryNow + 24h, kSummaryNow + 48h } };
             return s;
         },
            true, false,
            { QStringLiteral("下一段会员尚未开始"), QStringLiteral("已保留后续购买时段，暂停新增购买；可查看会员时段了解空档。") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MembershipStatusSummary summary(c.status(), c.verified, c.loading);
        EXPECT_EQ(summary.lines(), c.lines);
    }
}

// Loading outranks the message: given both, the view has no retry button, so a second read cannot
// be started from it. With neither, it reports itself empty.
TEST(MembershipSharedViewsTest, ReadFeedbackShowsProgressOrTheMessageWithItsRetry)
{
    EXPECT_TRUE(MembershipReadFeedback(false, std::nullopt).isEmpty());
    const MembershipReadFeedback loading(true, QStringLiteral("失败"), [] {});
    EXPECT_FALSE(loading.isEmpty());
    EXPECT_EQ(loading.retryButton(), nullptr) << "while loading only the progress shows";
    int retried = 0;
    MembershipReadFeedback failed(false, QStringLiteral("读取失败"), [&retried] { ++retried; });
    ASSERT_NE(failed.retryButton(), nullptr);
    EXPECT_EQ(failed.retryButton()->text(), QStringLiteral("重新获取"));
    failed.retryButton()->click();
    EXPECT_EQ(retried, 1);
}

TEST(MembershipReadLifecycleTest, RefreshesWhenTheScreenComesBackAndOnResumeOnlyWhenAsked)
{
    // Both settings go through the same steps and differ in one count, the refreshes after the
    // resume.
    for (const bool refreshOnResume : { true, false }) {
        SCOPED_TRACE(refreshOnResume);
        // A stacked widget shows one page at a time, so switching to the cover hides the screen as
        // a page on top would.
        QStackedWidget stack;
        auto *screen = new QWidget;
        auto *cover = new QWidget;
        stack.addWidget(screen);
        stack.addWidget(cover);
        int refreshes = 0;
        QList<int> started;
        QList<int> stopped;
        int nextToken = 0;
        auto *lifecycle = new MembershipReadLifecycle(screen,
            { .onRefresh = [&refreshes] { ++refreshes; },
                .refreshOnResume = refreshOnResume,
                .startObservation =
                    [&](std::function<bool()> visible) {
                        // Observation must not start before the screen counts as visible, so the
                        // check it is handed already answers true.
                        EXPECT_TRUE(visible());
                        started.append(++nextToken);
                        // Each start gives a fresh token, and that token has to come back when the
                        // observation stops; the lists below pair starts with stops.
                        return QVariant(nextToken);
                    },
                .stopObservation = [&stopped](const QVariant &token) { stopped.append(token.toInt()); } });
        stack.show();
        testsupport::runUntil([&] { return lifecycle->isObserving(); });
        EXPECT_EQ(refreshes, 1);

        stack.setCurrentWidget(cover); // a page on top
        testsupport::runUntil([&] { return !lifecycle->isObserving(); });
        EXPECT_EQ(stopped, QList<int> { 1 });
        stack.setCurrentWidget(screen); // the page on top closed
        testsupport::runUntil([&] { return lifecycle->isObserving(); });
        EXPECT_EQ(refreshes, 2);

        // The signals are sent by hand and checked with no event loop in between, so the reaction
        // has to be immediate, unlike the widget changes above, which are waited for.
        Q_EMIT AppForeground::instance().wentToBackground();
        EXPECT_FALSE(lifecycle->isObserving());
        Q_EMIT AppForeground::instance().resumed();
        EXPECT_TRUE(lifecycle->isObserving());
        // Observation starts again in both runs, but the refresh on resume is optional: 2 becomes
        // 3 with the option on and stays 2 with it off.
        EXPECT_EQ(refreshes, refreshOnResume ? 3 : 2);
        EXPECT_EQ(started, (QList<int> { 1, 2, 3 }));

        // The lifecycle was made on the screen and goes with it, so its pointer must not be used
        // after this. The third observation is still running and has to be stopped on the way out.
        delete screen;
        EXPECT_EQ(stopped, (QList<int> { 1, 2, 3 })) << "the observation goes with the screen";
    }
}

} // namespace
