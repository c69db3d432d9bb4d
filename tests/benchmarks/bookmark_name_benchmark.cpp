// Types names into the bookmark group name check the way the name editor runs it on every keystroke: each prefix
// of a set of names, judged against a full set of 20 member groups (duplicates by full case folding and NFC), with
// the user-visible character counter beside it. Prints the microseconds per keystroke (median, 95th percentile
// and worst over every keystroke of every run). Runs without a window:
//     build/tests/benchmarks/bookmark_name_benchmark [runs]
#include "api/bookmark/bookmark_groups_snapshot.h"
#include "stores/bookmark/bookmark_group_rules.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QList<BookmarkGroup> fullGroupSet()
{
    const QStringList names = { QStringLiteral("旅行灵感"), QStringLiteral("周末厨房"), QStringLiteral("摄影笔记"),
        QStringLiteral("Café Notes"), QStringLiteral("STRASSE und Wege"), QStringLiteral("读书清单 2024"),
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 家庭"), QStringLiteral("\U0001F1E8\U0001F1F3 国潮"),
        QStringLiteral("한국 여행"), QStringLiteral("数码好物"), QStringLiteral("居家健身"), QStringLiteral("猫咪日常"),
        QStringLiteral("原创音乐"), QStringLiteral("程序人生"), QStringLiteral("每日一画"), QStringLiteral("海边日落"),
        QStringLiteral("早茶地图"), QStringLiteral("稍后再看"), QStringLiteral("Ünïcödé çase"), QStringLiteral("最后一组") };
    QList<BookmarkGroup> groups;
    for (qsizetype i = 0; i < names.size(); ++i)
        groups.append({ QStringLiteral("g%1").arg(i), names.at(i), true, i });
    return groups;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    const QList<BookmarkGroup> groups = fullGroupSet();
    const QStringList typed = { QStringLiteral("周末厨房的新菜谱合集"), QStringLiteral("cafe\u0301 NOTES"),
        QStringLiteral("strasse UND wege"), QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 家庭"),
        QStringLiteral("A name with twenty letters!!")};
    std::vector<qint64> costs;
    int refused = 0;
    QElapsedTimer clock;
    for (int run = 0; run < runs; ++run) {
        for (const QString &name : typed) {
            for (qsizetype length = 1; length <= name.size(); ++length) {
                const QString text = name.left(length);
                clock.start();
                const std::optional<QString> error = bookmarkGroupNameError(text, groups, std::nullopt);
                const int count = bookmarkGroupNameLength(text);
                costs.push_back(clock.nsecsElapsed());
                refused += error ? 1 : 0;
                (void)count;
            }
        }
    }
    std::sort(costs.begin(), costs.end());
    const auto at = [&costs](double share) { return costs[std::min(costs.size() - 1, std::size_t(share * costs.size()))] / 1000.0; };
    std::printf("keystrokes %zu (refused %d) median %.1f us p95 %.1f us worst %.1f us\n", costs.size(), refused / runs,
        at(0.5), at(0.95), costs.back() / 1000.0);
    return 0;
}
