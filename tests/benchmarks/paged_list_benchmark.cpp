// Fills a paged list from an instant source, then scrolls the view through it, and prints the time to fill,
// the time per scroll step (a full repaint of the viewport) and the growth of the resident memory; then scrolls
// a second list from its first page while the pages arrive. It compares the painted list (a NuvoListView, no
// widget per row) with two baselines measured in the same run: a QListView over a plain QStandardItemModel
// with the same delegate, and the widget rows it replaced (one QLabel per item in the list's own QScrollArea).
// Every pass names its slowest steps with what ran in them (the rows in view, rows measured and painted, the
// scroll range's correction, rows that arrived), so a step another process slowed can be told from one that
// did more work. Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/paged_list_benchmark [rows] [page size] [plain] [mode]
// mode "painted", "standard" or "widgets" measures one of them in this process; without it (or with
// "compare") each runs in a process of its own, so their memory figures do not mix: the painted list and the
// QListView at [rows], the widget rows at 1,000 and at [rows] (given up after a minute); the painted list's
// steps are printed beside their goal and the baselines, with the ratios. Under callgrind every step's
// instructions are counted as well (scripts/list-benchmark.sh instructions).
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "constants/theme/nuvo_theme.h"
#include "paged_list_benchmark_steps.h"
#include "stores/paging/paged_list_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// The client's default window size, as the other list benchmarks measure at.
constexpr int kBenchWidth = NuvoThemeMetrics {}.windowWidth;
constexpr int kBenchHeight = NuvoThemeMetrics {}.windowHeight;
constexpr int kBenchRowInset = 12;
constexpr int kBenchRowGap = 6;
constexpr int kBenchWidgetRowLimit = 1000;
constexpr int kBenchChildTimeoutMs = 60'000; // the widget rows at [rows]
constexpr int kBenchLongChildTimeoutMs = 900'000;
constexpr double kBenchStepGoalMs = 16;

struct BenchPost {
    QString id;
    QString author;
    QString text;
    int likes = 0;
};

// Two lines: author and a wrapped text, measured with the font like a real feed row. Plain: one line
// of fixed height, which leaves the list's own cost. Counts the rows it measures and paints.
class BenchPostDelegate final : public QStyledItemDelegate {
public:
    BenchPostDelegate(bool plain, BenchWork *work)
        : m_plain(plain)
        , m_work(work)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariant value = index.data(PagedListModel::ItemRole);
        const BenchPost *post = pagedValue<BenchPost>(value);
        if (!post)
            return;
        ++m_work->painted;
        const QRect box = option.rect.adjusted(kBenchRowInset, kBenchRowGap, -kBenchRowInset, -kBenchRowGap);
        painter->drawText(box, Qt::AlignTop | Qt::AlignLeft, post->author);
        if (m_plain)
            return;
        painter->drawText(box.adjusted(0, option.fontMetrics.height(), 0, 0), Qt::TextWordWrap, post->text);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++m_work->measured;
        if (m_plain)
            return { option.rect.width(), option.fontMetrics.height() + 2 * kBenchRowGap };
        const QVariant value = index.data(PagedListModel::ItemRole);
        const BenchPost *post = pagedValue<BenchPost>(value);
        const int width = std::max(1, option.rect.width() - 2 * kBenchRowInset);
        const QRect text
            = option.fontMetrics.boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, post ? post->text : QString());
        return { option.rect.width(), option.fontMetrics.height() + text.height() + 2 * kBenchRowGap };
    }

private:
    bool m_plain;
    BenchWork *m_work;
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

BenchPost benchPost(int i)
{
    return BenchPost { QStringLiteral("post-%1").arg(i), QStringLiteral("作者 %1").arg(i % 97),
        QStringLiteral("第 %1 条动态：今天去了湖边散步，风很大，拍了很多照片，晚上整理好了再发。")
            .arg(i)
            .repeated(1 + i % 3),
        i % 50 };
}

QCoro::Task<CursorPage<BenchPost>> benchPage(std::optional<QString> cursor, int pageSize, int rows)
{
    const int first = cursor ? cursor->toInt() : 0;
    CursorPage<BenchPost> page;
    for (int i = first; i < std::min(rows, first + pageSize); ++i)
        page.items.append(benchPost(i));
    page.hasMore = first + pageSize < rows;
    page.nextCursor = QString::number(first + pageSize);
    co_return page;
}

struct BenchRun {
    int rows = 10000;
    int pageSize = 50;
    bool plain = false;
};

void printFigures(
    const char *title, const BenchRun &run, qsizetype rows, int contentHeight, qint64 fillMs, double memory)
{
    std::printf("== %s\n", title);
    std::printf("rows                %lld (pages of %d, %s rows)\n", static_cast<long long>(rows), run.pageSize,
        run.plain ? "one-line" : "wrapped two-line");
    std::printf("content height      %d px\n", contentHeight);
    std::printf("fill                %lld ms\n", static_cast<long long>(fillMs));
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

BenchScrollHooks benchViewHooks(QAbstractItemView *view)
{
    BenchScrollHooks hooks;
    hooks.rowsInView = [view] {
        const QWidget *viewport = view->viewport();
        const QModelIndex first = view->indexAt(QPoint(1, 0));
        QModelIndex last = view->indexAt(QPoint(1, viewport->height() - 1));
        if (!last.isValid() && view->model())
            last = view->model()->index(view->model()->rowCount() - 1, 0);
        return std::pair { first.row(), last.row() };
    };
    hooks.rowCount = [view] { return view->model() ? view->model()->rowCount() : 0; };
    return hooks;
}

// How many times each pass runs, on a list of its own: a step's work is the same every time, another process's
// interference is not, so each step's fastest run is its own cost (MAROVANE_LIST_RUNS, 3; once under valgrind).
int benchRuns()
{
    bool given = false;
    const int runs = qEnvironmentVariableIntValue("MAROVANE_LIST_RUNS", &given);
    return std::max(1, given ? runs : 3);
}

BenchScroll scrollFilled(const BenchRun &run, BenchPostDelegate &delegate, BenchWork &work, bool report)
{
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
    const QString shot = report ? qEnvironmentVariable("MAROVANE_LIST_SHOT") : QString();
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
    BenchScroll filled = benchScrollThrough(bar, view->viewport(), work, benchViewHooks(view));
    if (report) {
        printFigures("painted rows (NuvoListView)", run, list.store().count(), view->contentHeight(), fillMs,
            memoryAfter - memoryBefore);
    }
    return filled;
}

// From the first page on, every step letting the pages the scroll asks for arrive, as in use.
BenchScroll scrollArriving(const BenchRun &run, BenchPostDelegate &delegate, BenchWork &work)
{
    NuvoPagedListOptions<BenchPost> options = benchOptions(run);
    options.itemDelegate = &delegate;
    NuvoPagedList<BenchPost> list(std::move(options));
    list.resize(kBenchWidth, kBenchHeight);
    list.show();
    QApplication::processEvents();
    BenchScrollHooks hooks = benchViewHooks(list.listView());
    hooks.duringStep = [] { QApplication::processEvents(); };
    return benchScrollThrough(list.listView()->verticalScrollBar(), list.listView()->viewport(), work, hooks);
}

int runPainted(const BenchRun &run)
{
    BenchWork work;
    BenchPostDelegate delegate(run.plain, &work);
    QList<BenchScroll> filled;
    QList<BenchScroll> arriving;
    const int runs = benchRuns();
    for (int i = 0; i < runs; ++i) {
        filled.append(scrollFilled(run, delegate, work, i == 0));
        arriving.append(scrollArriving(run, delegate, work));
    }
    benchPrintScroll("scroll through the filled list", filled);
    benchPrintScroll("scroll while the pages arrive", arriving);
    return 0;
}

// The plain Qt way: a QListView over a QStandardItemModel holding every row, laid out once (it measures every
// row then), painted by the same delegate.
BenchScroll scrollStandard(const BenchRun &run, BenchPostDelegate &delegate, BenchWork &work, bool report)
{
    const double memoryBefore = residentMegabytes();
    QElapsedTimer fill;
    fill.start();
    QStandardItemModel model;
    QList<QStandardItem *> items;
    items.reserve(run.rows);
    for (int i = 0; i < run.rows; ++i) {
        auto *item = new QStandardItem;
        item->setData(QVariant::fromValue(benchPost(i)), PagedListModel::ItemRole);
        items.append(item);
    }
    model.invisibleRootItem()->appendRows(items);
    QListView view;
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.resize(kBenchWidth, kBenchHeight);
    view.show();
    QApplication::processEvents();
    const qint64 fillMs = fill.elapsed();
    const double memoryAfter = residentMegabytes();
    BenchScroll filled = benchScrollThrough(view.verticalScrollBar(), view.viewport(), work, benchViewHooks(&view));
    if (report) {
        printFigures("QListView over a QStandardItemModel", run, model.rowCount(),
            view.verticalScrollBar()->maximum() + view.viewport()->height(), fillMs, memoryAfter - memoryBefore);
    }
    return filled;
}

int runStandard(const BenchRun &run)
{
    BenchWork work;
    BenchPostDelegate delegate(run.plain, &work);
    QList<BenchScroll> filled;
    for (int i = 0; i < benchRuns(); ++i)
        filled.append(scrollStandard(run, delegate, work, i == 0));
    benchPrintScroll("scroll through the filled list", filled);
    return 0;
}

BenchScroll scrollWidgets(const BenchRun &run, bool report)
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
    const BenchWork none;
    BenchScroll filled = benchScrollThrough(scroll->verticalScrollBar(), scroll->viewport(), none, {});
    if (report) {
        printFigures("widget rows (a QLabel per row in a QScrollArea)", run, list.store().count(),
            list.column()->height(), fillMs, memoryAfter - memoryBefore);
    }
    return filled;
}

int runWidgets(const BenchRun &run)
{
    QList<BenchScroll> filled;
    for (int i = 0; i < benchRuns(); ++i)
        filled.append(scrollWidgets(run, i == 0));
    benchPrintScroll("scroll through the filled list", filled);
    return 0;
}

void printComparison(const char *name, const BenchResult &result, const BenchResult &painted, bool baseline)
{
    if (result.worstUs < 0) {
        std::printf("%-44s did not finish\n", name);
        return;
    }
    std::printf("%-44s %8.2f ms %8.2f ms", name, result.medianUs / 1000.0, result.worstUs / 1000.0);
    if (result.worstIr >= 0)
        std::printf(" %10.2f M %10.2f M", double(result.medianIr) / 1e6, double(result.worstIr) / 1e6);
    if (baseline && painted.worstUs >= 0 && result.medianUs > 0 && result.worstUs > 0)
        std::printf("   painted : this  median %5.2fx  worst %5.2fx", painted.medianUs / result.medianUs,
            painted.worstUs / result.worstUs);
    else if (!baseline)
        std::printf("   goal worst <= %.0f ms: %s", kBenchStepGoalMs,
            result.worstUs <= kBenchStepGoalMs * 1000 ? "met" : "missed");
    std::printf("\n");
}

// Each measurement in a process of its own; the widget rows at [rows] are stopped after a minute and reported as
// such. The painted list's steps stand beside their goal and the baselines' steps of the same run, with the
// ratios.
int compare(const BenchRun &run, const QString &program)
{
    // The result lines a child printed, one per pass; none when it printed none.
    const auto child = [&](int rows, const char *mode, QList<BenchResult> *results, int timeoutMs) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program,
            { QString::number(rows), QString::number(run.pageSize), QLatin1String(run.plain ? "plain" : "wrapped"),
                QLatin1String(mode) });
        const bool finished = process.waitForFinished(timeoutMs);
        if (!finished) {
            process.kill();
            process.waitForFinished();
        }
        const QByteArray output = process.readAll();
        std::fwrite(output.constData(), 1, std::size_t(output.size()), stdout);
        *results = benchReadResults(output);
        if (!finished) {
            std::printf("== %s rows: %d did not finish within %d s\n", mode, rows, timeoutMs / 1000);
            std::fflush(stdout);
            return true;
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    QList<BenchResult> painted;
    QList<BenchResult> standard;
    QList<BenchResult> widgets;
    QList<BenchResult> widgetsAll;
    bool ok = child(run.rows, "painted", &painted, kBenchLongChildTimeoutMs);
    ok = child(run.rows, "standard", &standard, kBenchLongChildTimeoutMs) && ok;
    if (run.rows > kBenchWidgetRowLimit)
        ok = child(kBenchWidgetRowLimit, "widgets", &widgets, kBenchLongChildTimeoutMs) && ok;
    ok = child(run.rows, "widgets", &widgetsAll, kBenchChildTimeoutMs) && ok;
    if (widgets.isEmpty())
        widgets = widgetsAll;
    const BenchResult paintedFilled = painted.value(0);
    const bool counted = paintedFilled.worstIr >= 0;
    const QByteArray heading
        = QStringLiteral("== one scroll step, %1 rows, %2x%3").arg(run.rows).arg(kBenchWidth).arg(kBenchHeight).toUtf8();
    std::printf(
        "%-44s %11s %11s%s\n", heading.constData(), "median", "worst", counted ? "  median ins   worst ins" : "");
    printComparison("painted list, filled", paintedFilled, paintedFilled, false);
    printComparison("painted list, while the pages arrive", painted.value(1), paintedFilled, false);
    printComparison("baseline: QListView, QStandardItemModel", standard.value(0), paintedFilled, true);
    const QByteArray widgetName
        = QStringLiteral("baseline: widget rows, %1").arg(std::min(run.rows, kBenchWidgetRowLimit)).toUtf8();
    printComparison(widgetName.constData(), widgets.value(0), paintedFilled, true);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Drawn with the client's own style and sheet (transient scroll bars), as the client draws. MAROVANE_LIST_THEME=0
    // leaves Qt's bare Fusion style, whose scroll bar gradient Qt fills on its pool threads: the step then waits
    // for them, which on a loaded machine takes far longer than the step's own work.
    bool themeGiven = false;
    if (qEnvironmentVariableIntValue("MAROVANE_LIST_THEME", &themeGiven) != 0 || !themeGiven)
        NuvoTheme::light().apply(app);
    BenchRun run;
    run.rows = argc > 1 ? std::atoi(argv[1]) : run.rows;
    run.pageSize = argc > 2 ? std::atoi(argv[2]) : run.pageSize;
    run.plain = argc > 3 && qstrcmp(argv[3], "plain") == 0;
    const QByteArray mode = argc > 4 ? QByteArray(argv[4]) : QByteArray("compare");
    if (mode == "painted")
        return runPainted(run);
    if (mode == "standard")
        return runStandard(run);
    if (mode == "widgets")
        return runWidgets(run);
    return compare(run, QApplication::applicationFilePath());
}
