// Fills a paged list from an instant source, then scrolls the view through it, and prints the time to fill,
// the time per scroll step (a full repaint of the viewport) and the growth of the resident memory. It compares
// the painted list (a NuvoListView, no widget per row) with the widget rows it replaced (one QLabel per item in
// the list's own QScrollArea). Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/paged_list_benchmark [rows] [page size] [plain] [mode]
// mode "painted" or "widgets" measures one of them in this process; without it (or with "compare") each runs
// in a process of its own, so their memory figures do not mix: the painted list at [rows], the widget rows
// at 1,000 and at [rows] (given up after a minute), and the painted list's worst step is printed beside its
// goal and the widget rows' worst step at 1,000.
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "stores/paging/paged_list_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kBenchWidth = 420;
constexpr int kBenchHeight = 800;
constexpr int kBenchRowInset = 12;
constexpr int kBenchRowGap = 6;
constexpr int kBenchWidgetRowLimit = 1000;
constexpr int kBenchChildTimeoutMs = 60'000;
constexpr double kBenchStepGoalMs = 16;

struct BenchPost {
    QString id;
    QString author;
    QString text;
    int likes = 0;
};

// Two lines: author and a wrapped text, measured with the font like a real feed row. Plain: one line
// of fixed height, which leaves the list's own cost.
class BenchPostDelegate final : public QStyledItemDelegate {
public:
    explicit BenchPostDelegate(bool plain)
        : m_plain(plain)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const BenchPost *post = pagedValue<BenchPost>(index.data(PagedListModel::ItemRole));
        if (!post)
            return;
        const QRect box = option.rect.adjusted(kBenchRowInset, kBenchRowGap, -kBenchRowInset, -kBenchRowGap);
        painter->drawText(box, Qt::AlignTop | Qt::AlignLeft, post->author);
        if (m_plain)
            return;
        painter->drawText(box.adjusted(0, option.fontMetrics.height(), 0, 0), Qt::TextWordWrap, post->text);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (m_plain)
            return { option.rect.width(), option.fontMetrics.height() + 2 * kBenchRowGap };
        const BenchPost *post = pagedValue<BenchPost>(index.data(PagedListModel::ItemRole));
        const int width = std::max(1, option.rect.width() - 2 * kBenchRowInset);
        const QRect text = option.fontMetrics.boundingRect(
            QRect(0, 0, width, 0), Qt::TextWordWrap, post ? post->text : QString());
        return { option.rect.width(), option.fontMetrics.height() + text.height() + 2 * kBenchRowGap };
    }

private:
    bool m_plain;
};

// The same row as one word-wrapped label, the way the widget rows showed it.
QWidget *benchPostLabel(const BenchPost &post, bool plain)
{
    auto *label = new QLabel(plain ? post.author : post.author + QLatin1Char('\n') + post.text);
    label->setWordWrap(!plain);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label->setContentsMargins(kBenchRowInset, kBenchRowGap, kBenchRowInset, kBenchRowGap);
    return label;
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

QCoro::Task<CursorPage<BenchPost>> benchPage(std::optional<QString> cursor, int pageSize, int rows)
{
    const int first = cursor ? cursor->toInt() : 0;
    CursorPage<BenchPost> page;
    for (int i = first; i < std::min(rows, first + pageSize); ++i) {
        page.items.append(BenchPost { QStringLiteral("post-%1").arg(i), QStringLiteral("作者 %1").arg(i % 97),
            QStringLiteral("第 %1 条动态：今天去了湖边散步，风很大，拍了很多照片，晚上整理好了再发。").arg(i)
                .repeated(1 + i % 3),
            i % 50 });
    }
    page.hasMore = first + pageSize < rows;
    page.nextCursor = QString::number(first + pageSize);
    co_return page;
}

struct BenchRun {
    int rows = 10000;
    int pageSize = 50;
    bool plain = false;
};

// Steps through the whole scroll range a quarter of the viewport at a time, repainting at every step.
struct BenchSteps {
    qsizetype count = 0;
    int step = 0;
    double mean = 0;
    double median = 0;
    double p99 = 0; // a worst step far above it is the machine's doing (another process ran), not the list's
    double worst = 0;
    int worstAt = 0; // the scroll position of the worst step
    int secondWorstAt = 0;
    double secondWorst = 0;
};

BenchSteps scrollThrough(QScrollBar *bar, QWidget *viewport)
{
    BenchSteps result;
    result.step = std::max(1, viewport->height() / 4);
    bar->setValue(0);
    QList<qint64> steps;
    QList<std::pair<qint64, int>> byPosition;
    QElapsedTimer frame;
    // The maximum is read at every step: the painted list corrects its estimate as rows are measured.
    for (int value = 0; value <= bar->maximum(); value += result.step) {
        frame.start();
        bar->setValue(value);
        viewport->repaint();
        steps.append(frame.nsecsElapsed());
        byPosition.append({ steps.back(), value });
    }
    std::sort(steps.begin(), steps.end());
    std::sort(byPosition.begin(), byPosition.end(), std::greater<>());
    if (byPosition.size() > 1) {
        result.worstAt = byPosition.at(0).second;
        result.secondWorstAt = byPosition.at(1).second;
        result.secondWorst = double(byPosition.at(1).first) / 1000.0;
    }
    qint64 total = 0;
    for (const qint64 ns : std::as_const(steps))
        total += ns;
    result.count = steps.size();
    if (!steps.isEmpty()) {
        result.mean = double(total) / double(steps.size()) / 1000.0;
        result.median = double(steps.at(steps.size() / 2)) / 1000.0;
        result.p99 = double(steps.at(steps.size() * 99 / 100)) / 1000.0;
        result.worst = double(steps.back()) / 1000.0;
    }
    return result;
}

void printFigures(const char *title, const BenchRun &run, qsizetype rows, int contentHeight, qint64 fillMs,
    const BenchSteps &steps, double memory)
{
    std::printf("== %s\n", title);
    std::printf("rows                %lld (pages of %d, %s rows)\n", static_cast<long long>(rows), run.pageSize,
        run.plain ? "one-line" : "wrapped two-line");
    std::printf("content height      %d px\n", contentHeight);
    std::printf("fill                %lld ms\n", static_cast<long long>(fillMs));
    std::printf("scroll steps        %lld of %d px\n", static_cast<long long>(steps.count), steps.step);
    std::printf("per step (repaint)  mean %.0f us, median %.0f us, 99th percentile %.0f us, worst %.0f us\n",
        steps.mean, steps.median, steps.p99, steps.worst);
    std::printf("worst steps         at %d px, then %.0f us at %d px\n", steps.worstAt, steps.secondWorst,
        steps.secondWorstAt);
    std::printf("memory growth       %.1f MB resident (%.0f bytes per row)\n", memory,
        memory * 1024 * 1024 / double(std::max<qsizetype>(1, rows)));
    std::fflush(stdout);
}

NuvoPagedListOptions<BenchPost> benchOptions(const BenchRun &run)
{
    NuvoPagedListOptions<BenchPost> options;
    options.loader = [run](std::optional<QString> cursor) { return benchPage(cursor, run.pageSize, run.rows); };
    options.keyOf = [](const BenchPost &post) { return post.id; };
    options.pageSize = run.pageSize;
    return options;
}

// Asks for every page; the list takes each one in as it arrives, as it does while the user scrolls.
void fillList(NuvoPagedList<BenchPost> &list, int rows)
{
    while (list.store().count() < rows && list.rows().end == PagedListStatus::End::LoadMore) {
        list.more();
        QApplication::processEvents();
    }
    QApplication::processEvents();
}

int runPainted(const BenchRun &run)
{
    BenchPostDelegate delegate(run.plain);
    NuvoPagedListOptions<BenchPost> options = benchOptions(run);
    options.itemDelegate = &delegate;
    const double memoryBefore = residentMegabytes();

    QElapsedTimer fill;
    fill.start();
    NuvoPagedList<BenchPost> list(std::move(options));
    list.resize(kBenchWidth, kBenchHeight);
    list.show();
    QApplication::processEvents();
    NuvoListView *view = list.listView();
    QScrollBar *bar = view->verticalScrollBar();
    const QString shot = qEnvironmentVariable("MAROVANE_LIST_SHOT");
    if (!shot.isEmpty()) {
        bar->setValue(bar->maximum());
        list.grab().save(shot + QStringLiteral("-first.png"));
        bar->setValue(0);
    }
    fillList(list, run.rows);
    const qint64 fillMs = fill.elapsed();
    const double memoryAfter = residentMegabytes();

    // MAROVANE_LIST_SHOT=prefix saves the end of the first page and the top and end of the full list.
    if (!shot.isEmpty()) {
        list.grab().save(shot + QStringLiteral("-top.png"));
        bar->setValue(bar->maximum());
        list.grab().save(shot + QStringLiteral("-end.png"));
        bar->setValue(0);
    }
    const BenchSteps steps = scrollThrough(bar, view->viewport());
    printFigures("painted rows (NuvoListView)", run, list.store().count(), view->contentHeight(), fillMs, steps,
        memoryAfter - memoryBefore);
    return 0;
}

int runWidgets(const BenchRun &run)
{
    NuvoPagedListOptions<BenchPost> options = benchOptions(run);
    const bool plain = run.plain;
    options.itemBuilder = [plain](const BenchPost &post) { return benchPostLabel(post, plain); };
    const double memoryBefore = residentMegabytes();

    QElapsedTimer fill;
    fill.start();
    NuvoPagedList<BenchPost> list(std::move(options));
    list.resize(kBenchWidth, kBenchHeight);
    list.show();
    QApplication::processEvents();
    fillList(list, run.rows);
    const qint64 fillMs = fill.elapsed();
    const double memoryAfter = residentMegabytes();

    QScrollArea *scroll = list.scrollArea();
    const BenchSteps steps = scrollThrough(scroll->verticalScrollBar(), scroll->viewport());
    printFigures("widget rows (a QLabel per row in a QScrollArea)", run, list.store().count(),
        list.column()->height(), fillMs, steps, memoryAfter - memoryBefore);
    return 0;
}

// Each measurement in a process of its own; one that runs past a minute is stopped and reported as such. The
// painted list's worst step stands beside its goal and beside the widget rows' worst step at 1,000 rows.
int compare(const BenchRun &run, const QString &program)
{
    // The worst step a child printed, in milliseconds; -1 when it printed none.
    const auto child = [&](int rows, const char *mode, double *worstMs) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program,
            { QString::number(rows), QString::number(run.pageSize), QLatin1String(run.plain ? "plain" : "wrapped"),
                QLatin1String(mode) });
        const bool finished = process.waitForFinished(kBenchChildTimeoutMs);
        if (!finished) {
            process.kill();
            process.waitForFinished();
        }
        const QByteArray output = process.readAll();
        std::fwrite(output.constData(), 1, std::size_t(output.size()), stdout);
        *worstMs = -1;
        const qsizetype at = output.indexOf("worst ");
        if (at >= 0)
            *worstMs = output.mid(at + 6).split(' ').value(0).toDouble() / 1000.0;
        if (!finished) {
            std::printf("== %s rows: %d did not finish within a minute\n", mode, rows);
            std::fflush(stdout);
            return true;
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    double painted = -1;
    double widgets = -1;
    double widgetsAll = -1;
    bool ok = child(run.rows, "painted", &painted);
    if (run.rows > kBenchWidgetRowLimit)
        ok = child(kBenchWidgetRowLimit, "widgets", &widgets) && ok;
    ok = child(run.rows, "widgets", &widgetsAll) && ok;
    if (widgets < 0)
        widgets = widgetsAll;
    std::printf("== one scroll step, worst    %8.2f ms   goal <= %.0f ms   baseline (widget rows, %d) %8.2f ms   "
                "ratio %6.2fx\n",
        painted, kBenchStepGoalMs, std::min(run.rows, kBenchWidgetRowLimit), widgets,
        widgets > 0 ? painted / widgets : 0.0);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BenchRun run;
    run.rows = argc > 1 ? std::atoi(argv[1]) : run.rows;
    run.pageSize = argc > 2 ? std::atoi(argv[2]) : run.pageSize;
    run.plain = argc > 3 && qstrcmp(argv[3], "plain") == 0;
    const QByteArray mode = argc > 4 ? QByteArray(argv[4]) : QByteArray("compare");
    if (mode == "painted")
        return runPainted(run);
    if (mode == "widgets")
        return runWidgets(run);
    return compare(run, QApplication::applicationFilePath());
}
