// Scrolls a list of 1,000 rows whose avatars wear other users' member decorations (frame and badge, read from a
// loopback server per user) against the same rows with bare avatars, and counts the decoration reads: the ones the
// rows cause when they are made, the ones scrolling causes, and the ones the 60 s refetch causes while the list stays
// shown. No list of the app draws decorated avatars (the friends list draws painted rows without them; only the
// profile and creator headers wear the decoration), so the rows are widget rows of the decoration views themselves.
// Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/decorated_avatar_list_benchmark [rows]
#include "benchmarks/bench_signed_in.h"
#include "benchmarks/bench_timing.h"
#include "components/membership/membership_avatar_decoration.h"
#include "components/membership/membership_profile_badge.h"
#include "support/fake_api_server.h"
#include "viewmodels/membership/membership_decoration_source.h"
#include "viewmodels/membership/membership_decoration_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QWindow>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

constexpr int kDecoratedBenchDefaultRows = 1000;
constexpr qint64 kDecoratedBenchFirstUser = 10000;
constexpr int kDecoratedBenchAvatar = 40;
// Widget rows with a frame image over each avatar against the same rows bare: ratios on the same machine.
constexpr double kDecoratedBenchMeanGoalRatio = 2;
constexpr double kDecoratedBenchWorstGoalRatio = 3;

QLabel *decoratedBenchAvatar(qint64 userId)
{
    auto *avatar = new QLabel(QString::number(userId % 100));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(kDecoratedBenchAvatar, kDecoratedBenchAvatar);
    avatar->setStyleSheet(QStringLiteral("background: #d9e4dd; border-radius: 20px;"));
    return avatar;
}

// The rows of `count` users, decorated through `source` or bare without one.
QWidget *decoratedBenchRows(int count, const MembershipDecorationSource *source, std::vector<MembershipAvatarDecoration *> *decorated)
{
    auto *column = new QWidget;
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(16, 8, 16, 8);
    rows->setSpacing(4);
    for (int index = 0; index < count; ++index) {
        const qint64 userId = kDecoratedBenchFirstUser + index;
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(new QLabel(QStringLiteral("好友 %1 · 周末一起拍照").arg(index)));
        if (source) {
            const auto decoration = source->forUser(userId);
            auto *avatar = new MembershipAvatarDecoration(decoration, kDecoratedBenchAvatar, decoratedBenchAvatar(userId),
                nullptr, true);
            decorated->push_back(avatar);
            line->addWidget(avatar);
            names->addWidget(new MembershipProfileBadge(decoration));
        } else {
            line->addWidget(decoratedBenchAvatar(userId));
        }
        line->addLayout(names, 1);
        rows->addWidget(row);
    }
    return column;
}

QScrollArea *decoratedBenchArea(QWidget *column)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setWidget(column);
    area->resize(440, 844);
    area->show();
    return area;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::clamp(QString::fromLocal8Bit(argv[1]).toInt(), 10, 5000) : kDecoratedBenchDefaultRows;

    FakeApiServer server;
    int reads = 0;
    static const QRegularExpression decorationPath(QStringLiteral("^/api/v1/users/(\\d+)/membership-appearance/v2$"));
    server.onMatch(QStringLiteral("GET"), decorationPath, [&reads](const RecordedRequest &request) {
        ++reads;
        const qint64 userId = decorationPath.match(request.path).captured(1).toLongLong();
        return FakeResponse::envelope(Json { { "evaluated_at", "2026-12-19T08:00:00Z" },
            { "valid_until", "2026-12-19T08:10:00Z" },
            { "frame_id", "member_frame_0" + std::to_string(1 + userId % 6) }, { "frame_uri", nullptr },
            { "theme_id", "member_theme_01" }, { "theme_uri", nullptr }, { "badge_visible", userId % 2 == 0 } });
    });
    std::unique_ptr<ProviderContainer> signedIn = benchSignedInContainer(server.baseUrl());
    const MembershipDecorationSource source(*signedIn);

    QElapsedTimer timer;
    timer.start();
    std::vector<MembershipAvatarDecoration *> decorated;
    std::unique_ptr<QScrollArea> list(decoratedBenchArea(decoratedBenchRows(count, &source, &decorated)));
    const double buildMs = benchtiming::ms(timer);
    const int readsWhenMade = reads;
    const auto framed = [&decorated] {
        return std::count_if(decorated.begin(), decorated.end(), [](const auto *avatar) { return avatar->frameId(); });
    };
    if (!benchtiming::until([&] { return framed() == count; })) {
        std::fprintf(stderr, "only %d of %d avatars wear their frame\n", int(framed()), count);
        return 1;
    }
    const double framedMs = benchtiming::ms(timer);
    const int readsBeforeScrolling = reads;
    const benchtiming::ScrollFigures figures = benchtiming::scrollThrough(list.get());
    list->verticalScrollBar()->setValue(0);
    const benchtiming::ScrollFigures again = benchtiming::scrollThrough(list.get());
    const int readsWhileScrolling = reads - readsBeforeScrolling;
    // Still shown a minute later: each user's decoration is read again once (its lifetime is 10 minutes).
    const int readsBeforeRefetch = reads;
    timer.restart();
    const bool refetched = benchtiming::until([&] { return reads - readsBeforeRefetch >= count; }, 90000);
    const double refetchWaitMs = benchtiming::ms(timer);
    benchtiming::until([&] { return framed() == count; }, 30000);

    std::unique_ptr<QScrollArea> bare(decoratedBenchArea(decoratedBenchRows(count, nullptr, nullptr)));
    benchtiming::until([&] { return bare->windowHandle() && bare->windowHandle()->isExposed(); });
    const benchtiming::ScrollFigures baseline = benchtiming::scrollThrough(bare.get());

    std::printf("decorated avatar list: %d widget rows of a %d-point avatar with a frame and the badge of another user\n"
                "(baseline: the same rows with bare avatars)\n",
        count, kDecoratedBenchAvatar);
    std::printf("  rows made and shown             %9.1f ms\n", buildMs);
    std::printf("  every frame drawn               %9.1f ms\n", framedMs);
    benchtiming::printRatioLine("scroll frame, mean", figures.meanMs, kDecoratedBenchMeanGoalRatio, baseline.meanMs);
    benchtiming::printRatioLine("scroll frame, worst", figures.worstMs, kDecoratedBenchWorstGoalRatio, baseline.worstMs);
    std::printf("  again, mean / worst             %9.2f / %.2f ms over %d frames\n", again.meanMs, again.worstMs,
        again.frames);
    std::printf("  decoration reads: %d when the rows were made, %d before every frame showed, %d while scrolling\n",
        readsWhenMade, readsBeforeScrolling, readsWhileScrolling);
    std::printf("  refetch while shown: %d reads %s after %.1f s\n", reads - readsBeforeRefetch,
        refetched ? "(one per user)" : "(incomplete)", refetchWaitMs / 1000);
    return 0;
}
