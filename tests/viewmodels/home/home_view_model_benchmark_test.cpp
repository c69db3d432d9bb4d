#include "viewmodels/home/home_view_model_fixture.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace testsupport;

namespace {

// The session restored at start-up, as after a restart.
class HomeViewModelBenchmarkTest : public ::testing::Test, protected HomeViewModelFixture {
protected:
    HomeViewModelBenchmarkTest()
        : HomeViewModelFixture(AuthTokenSnapshot {
            QStringLiteral("a-42"), QStringLiteral("r-42"), QStringLiteral("entry_home"), QStringLiteral("42") })
    {
    }
};

// A restored session with a fresh cache: the time from the view model's creation to its first data value. The
// bound is far above the figure so a slow machine does not fail it; the figure is printed for the record.
TEST_F(HomeViewModelBenchmarkTest, FirstValueFromAFreshCache)
{
    HomeContent content = HomeContent::fromServerJson(homeFixtureData("R"), clock.now());
    for (int i = 0; i < 40; ++i) {
        HomePost post = content.newCreatorPosts[0];
        post.id = 1000 + i;
        content.newCreatorPosts.append(post);
    }
    runTask(cache->write(QStringLiteral("42"), content));

    ASSERT_EQ(container.read(homeSessionKeyProvider).userId, QStringLiteral("42"));
    constexpr int kRuns = 20;
    std::vector<qint64> micros;
    for (int run = 0; run < kRuns; ++run) {
        container.invalidate(homeViewModelProvider);
        QElapsedTimer timer;
        timer.start();
        const std::shared_ptr<HomeViewModel> model = viewModel();
        runUntil([&] { return model->state().hasValue(); });
        micros.push_back(timer.nsecsElapsed() / 1000);
        ASSERT_EQ(model->state().value().content, content);
    }
    EXPECT_EQ(f.server.requests().size(), 0);
    std::sort(micros.begin(), micros.end());
    const qint64 median = micros[micros.size() / 2];
    std::printf("home_view_model_first_value_from_cache median_us=%lld max_us=%lld runs=%d\n",
        static_cast<long long>(median), static_cast<long long>(micros.back()), kRuns);
    EXPECT_LT(median, 250'000) << "the first value from a fresh cache takes a quarter of a second at most";
}

} // namespace
