/*
 * Drives a scroll bar from top to bottom in fixed steps, records what each step cost and what ran
 * in it, and reports the passes as text. benchScrollThrough() makes one BenchStep per position,
 * bracketing the scroll with a wall clock, the thread's processor clock and, under valgrind, an
 * instruction counter. benchPrintScroll() merges several passes over the same positions, prints
 * the figures and ends with a "result" line. benchReadResults() parses that line back out of a
 * child process's output, so the two must agree on its field names.
 */
#include "paged_list_benchmark_steps.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <tuple>

#include <time.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
// Defined only where the valgrind header is installed. Without it m_valgrind stays false, no step
// is counted, and the timings work as before.
#define MAROVANE_BENCH_CALLGRIND 1
#endif

namespace {

// Instructions per step, which the load of other processes does not change. Under callgrind
// (scripts/list-benchmark.sh instructions) every step's counts are zeroed before it and dumped after it,
// into MAROVANE_LIST_CALLGRIND_OUT.<n> (the --callgrind-out-file given to valgrind), which is read and removed.
// Only the steps from MAROVANE_LIST_COUNT_FROM on, at most MAROVANE_LIST_COUNT_STEPS of them, are instrumented
// (valgrind --instr-atstart=no), so the end of a long list is counted without minutes per step before it;
// without MAROVANE_LIST_CALLGRIND_OUT a profile of those steps alone is written at exit.
class BenchInstructions final {
public:
    BenchInstructions()
        : m_out(qEnvironmentVariable("MAROVANE_LIST_CALLGRIND_OUT"))
        , m_from(qEnvironmentVariableIntValue("MAROVANE_LIST_COUNT_FROM"))
        , m_keep(qEnvironmentVariableIsSet("MAROVANE_LIST_KEEP_DUMPS"))
    {
        bool given = false;
        const int steps = qEnvironmentVariableIntValue("MAROVANE_LIST_COUNT_STEPS", &given);
        // The end is exclusive: from 4000 with 50 steps counts steps 4000 to 4049. Unset variables
        // give a start of 0 and no upper bound.
        m_until = given ? m_from + steps : std::numeric_limits<int>::max();
#ifdef MAROVANE_BENCH_CALLGRIND
        m_valgrind = RUNNING_ON_VALGRIND;
#endif
    }
    ~BenchInstructions()
    {
        // Ends the counted stretch with the pass, so the printing and teardown after it stay out
        // of a profile written at exit.
        instrument(false);
    }
    // Instrumentation is a state of the whole process, so a copy's destructor would switch it off
    // under the original.
    BenchInstructions(const BenchInstructions &) = delete;
    BenchInstructions &operator=(const BenchInstructions &) = delete;

    // Call before each step and pair with end(). Neighbouring counted steps leave instrumentation
    // running; the first step outside the window turns it off.
    void begin(int step)
    {
        m_counting = m_valgrind && step >= m_from && step < m_until;
        instrument(m_counting);
#ifdef MAROVANE_BENCH_CALLGRIND
        // Instrumentation stays on between counted steps, so the bookkeeping there is cleared
        // here. Without an output file nothing is cleared, and the counts add up for the profile
        // at exit.
        if (m_counting && !m_out.isEmpty())
            CALLGRIND_ZERO_STATS;
#endif
    }
    // The instructions since begin(), or -1 when not counted.
    qint64 end()
    {
        if (!m_counting || m_out.isEmpty())
            return -1;
#ifdef MAROVANE_BENCH_CALLGRIND
        CALLGRIND_DUMP_STATS;
#endif
        // Callgrind numbers the dumps of the whole process.
        static int dumps = 0;
        // The number is static because each pass makes its own counter while callgrind keeps
        // counting: after 50 dumps in the first pass, the second one starts at .51. A skipped or
        // additional dump would shift every later file name.
        QFile dump(m_out + QLatin1Char('.') + QString::number(++dumps));
        if (!dump.open(QIODevice::ReadOnly))
            return -1;
        // Stays -1 when the dump holds neither line. If it holds both, the later one wins; only
        // the first number is taken, so "summary: 1200 34" gives 1200.
        qint64 total = -1;
        while (!dump.atEnd()) {
            const QByteArray line = dump.readLine().trimmed();
            if (line.startsWith("totals:") || line.startsWith("summary:"))
                total = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
        }
        // MAROVANE_LIST_KEEP_DUMPS keeps them: callgrind_annotate on one shows what its step ran.
        if (!m_keep)
            dump.remove();
        return total;
    }

private:
    void instrument(bool on)
    {
        // Compares with the state last set here, not with valgrind's own. It starts as off, which
        // is why valgrind has to be started with --instr-atstart=no.
        if (on == m_instrumented)
            return;
        m_instrumented = on;
#ifdef MAROVANE_BENCH_CALLGRIND
        if (on)
            CALLGRIND_START_INSTRUMENTATION;
        else
            CALLGRIND_STOP_INSTRUMENTATION;
#endif
    }

    QString m_out;
    int m_from = 0;
    int m_until = 0;
    bool m_keep = false;
    bool m_valgrind = false;
    bool m_counting = false;
    bool m_instrumented = false;
};

// Processor time of the calling thread only: neither waiting nor work done on other threads is in
// it.
qint64 benchThreadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Picks the upper middle of an even count, the third smallest of four, and a zero value for no
// steps. nth_element puts just that element in its place, which is enough here.
template<typename T, typename Of> T benchMedianOf(const QList<BenchStep> &steps, Of of)
{
    QList<T> values;
    values.reserve(steps.size());
    for (const BenchStep &step : steps)
        values.append(of(step));
    if (values.isEmpty())
        return T {};
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values.at(values.size() / 2);
}

// A medianIr of zero or less means there is no median to compare with, and the ratio prints as
// 0.0.
void benchPrintStep(const BenchStep &step, qint64 medianIr)
{
    std::printf("  step %5d at %7d px  %8.0f us (%.0f us processor)  rows %d-%d in view, measured %d, painted %d",
        step.index, step.value, double(step.ns) / 1000.0, double(step.cpuNs) / 1000.0, step.firstRow, step.lastRow,
        step.measured, step.painted);
    if (step.rangeChange != 0)
        std::printf(", range %+d px", step.rangeChange);
    if (step.rowsAdded != 0)
        std::printf(", %d rows arrived", step.rowsAdded);
    if (step.instructions >= 0)
        std::printf(", %lld instructions (%.1fx median)", static_cast<long long>(step.instructions),
            medianIr > 0 ? double(step.instructions) / double(medianIr) : 0.0);
    std::printf("\n");
}

} // namespace

BenchScroll benchScrollThrough(QScrollBar *bar, QWidget *viewport, const BenchWork &work, const BenchScrollHooks &hooks)
{
    BenchScroll result;
    // A quarter of the viewport, so 800 px scrolls by 200 px. The floor of 1 keeps the loop below
    // advancing in a tiny viewport.
    result.stepPx = std::max(1, viewport->height() / 4);
    bar->setValue(0);
    BenchInstructions counter;
    QElapsedTimer frame;
    // The maximum is read again at every step, so rows that arrive lengthen the pass. The last
    // position may fall short of the end: a maximum of 1000 in steps of 300 stops at 900. A list
    // that fits its viewport still gets one step, at 0.
    for (int value = 0, index = 0; value <= bar->maximum(); value += result.stepPx, ++index) {
        BenchStep step;
        step.index = index;
        step.value = value;
        // A copy, because work refers to counters that the delegate goes on raising during the
        // step.
        const BenchWork before = work;
        const int maximum = bar->maximum();
        const int rows = hooks.rowCount ? hooks.rowCount() : 0;
        // Clearing and dumping the counts stay outside both clocks: begin() runs before they start
        // and end() after they are read, so a slow dump does not show up as step time.
        counter.begin(index);
        const qint64 cpu = benchThreadCpuNs();
        frame.start();
        bar->setValue(value);
        // The hook takes the place of the repaint and has to get the painting done itself, for
        // example by processing events. repaint() paints before it returns, so its cost falls
        // within the step.
        if (hooks.duringStep)
            hooks.duringStep();
        else
            viewport->repaint();
        step.ns = frame.nsecsElapsed();
        step.cpuNs = benchThreadCpuNs() - cpu;
        step.instructions = counter.end();
        step.measured = work.measured - before.measured;
        step.painted = work.painted - before.painted;
        step.rangeChange = bar->maximum() - maximum;
        step.rowsAdded = hooks.rowCount ? hooks.rowCount() - rows : 0;
        if (hooks.rowsInView)
            std::tie(step.firstRow, step.lastRow) = hooks.rowsInView();
        result.steps.append(step);
    }
    return result;
}

void benchPrintScroll(const char *title, const QList<BenchScroll> &runs)
{
    if (runs.isEmpty())
        return;
    // The runs went through the same positions doing the same work; what differs is the machine's doing.
    QList<BenchStep> steps = runs.front().steps;
    // Wall and processor time are reduced separately, so a step's two minimums may come from
    // different runs. Everything else, instructions included, is the first run's, as are the times
    // of steps that a shorter run never reached.
    for (const BenchScroll &other : runs) {
        for (qsizetype i = 0; i < std::min(steps.size(), other.steps.size()); ++i) {
            BenchStep &step = steps[i];
            step.ns = std::min(step.ns, other.steps.at(i).ns);
            step.cpuNs = std::min(step.cpuNs, other.steps.at(i).cpuNs);
        }
    }
    std::printf("-- %s: %lld steps of %d px", title, static_cast<long long>(steps.size()), runs.front().stepPx);
    if (runs.size() > 1)
        std::printf(", each step's fastest of %lld runs", static_cast<long long>(runs.size()));
    std::printf("\n");
    if (steps.isEmpty())
        return;
    // Each run's own worst step, from its times before merging, shows how far the machine
    // disturbed that run.
    if (runs.size() > 1) {
        for (qsizetype i = 0; i < runs.size(); ++i) {
            const QList<BenchStep> &own = runs.at(i).steps;
            const auto worst = std::max_element(
                own.begin(), own.end(), [](const BenchStep &a, const BenchStep &b) { return a.ns < b.ns; });
            if (worst != own.end()) {
                std::printf("run %lld worst", static_cast<long long>(i + 1));
                benchPrintStep(*worst, -1);
            }
        }
    }
    QList<qint64> times;
    QList<qint64> cpuTimes;
    qint64 total = 0;
    for (const BenchStep &step : steps) {
        times.append(step.ns);
        cpuTimes.append(step.cpuNs);
        total += step.ns;
    }
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    const double mean = double(total) / double(steps.size()) / 1000.0;
    const double median = double(times.at(times.size() / 2)) / 1000.0;
    // With up to 100 steps this index is the last one and equals the worst; with 200 it is 198,
    // leaving one slower step out.
    const double p99 = double(times.at(times.size() * 99 / 100)) / 1000.0;
    const double worst = double(times.back()) / 1000.0;
    std::printf("per step            mean %.0f us, median %.0f us, 99th percentile %.0f us, worst %.0f us\n", mean,
        median, p99, worst);
    const double cpuMedian = double(cpuTimes.at(cpuTimes.size() / 2)) / 1000.0;
    const double cpuWorst = double(cpuTimes.back()) / 1000.0;
    std::printf("processor per step  median %.0f us, worst %.0f us (the thread's own time: waiting for the core is "
                "left out)\n",
        cpuMedian, cpuWorst);

    // Steps outside the counting window carry -1 and would drag the median down, so they are left
    // out.
    QList<BenchStep> countedSteps;
    for (const BenchStep &step : steps) {
        if (step.instructions >= 0)
            countedSteps.append(step);
    }
    const bool counted = !countedSteps.isEmpty();
    const qint64 medianIr
        = counted ? benchMedianOf<qint64>(countedSteps, [](const BenchStep &s) { return s.instructions; }) : -1;
    const int medianMeasured = benchMedianOf<int>(steps, [](const BenchStep &s) { return s.measured; });
    const int medianPainted = benchMedianOf<int>(steps, [](const BenchStep &s) { return s.painted; });
    std::printf("median step         measured %d, painted %d", medianMeasured, medianPainted);
    if (counted)
        std::printf(", %lld instructions (of %lld steps counted)", static_cast<long long>(medianIr),
            static_cast<long long>(countedSteps.size()));
    std::printf("\n");

    QList<BenchStep> byTime = steps;
    std::sort(byTime.begin(), byTime.end(), [](const BenchStep &a, const BenchStep &b) { return a.ns > b.ns; });
    std::printf("slowest steps\n");
    for (qsizetype i = 0; i < std::min<qsizetype>(3, byTime.size()); ++i)
        benchPrintStep(byTime.at(i), medianIr);
    QList<BenchStep> byCpu = steps;
    std::sort(byCpu.begin(), byCpu.end(), [](const BenchStep &a, const BenchStep &b) { return a.cpuNs > b.cpuNs; });
    std::printf("most processor time\n");
    for (qsizetype i = 0; i < std::min<qsizetype>(3, byCpu.size()); ++i)
        benchPrintStep(byCpu.at(i), medianIr);
    qint64 worstIr = -1;
    if (counted) {
        // Uncounted steps hold -1 and sort to the end, so the front is a counted step.
        QList<BenchStep> byWork = steps;
        std::sort(byWork.begin(), byWork.end(),
            [](const BenchStep &a, const BenchStep &b) { return a.instructions > b.instructions; });
        worstIr = byWork.front().instructions;
        std::printf("most instructions\n");
        for (qsizetype i = 0; i < std::min<qsizetype>(3, byWork.size()); ++i)
            benchPrintStep(byWork.at(i), medianIr);
    }

    // The slowest step beside a median one: the same work in more time is the machine's doing.
    const BenchStep &slowest = byTime.front();
    // Uses the best evidence at hand: instructions, then processor time, then rows. The first two
    // allow less than 1.5 times the median, so 1400 us against 1000 us is the same work. By rows,
    // a median of 3 measured and 10 painted allows up to 6 and 16, with no rows arriving.
    bool sameWork = false;
    if (counted && slowest.instructions >= 0)
        sameWork = medianIr > 0 && double(slowest.instructions) < 1.5 * double(medianIr);
    else if (slowest.cpuNs > 0 && cpuMedian > 0)
        sameWork = double(slowest.cpuNs) / 1000.0 < 1.5 * cpuMedian;
    else
        sameWork = slowest.rowsAdded == 0 && slowest.measured <= std::max(2 * medianMeasured, medianMeasured + 2)
            && slowest.painted <= medianPainted + medianPainted / 2 + 1;
    std::printf("slowest step        %s\n",
        sameWork ? "did a median step's work: another process held the machine"
                 : "did more than a median step: see what ran in it above");
    // Read by benchReadResults(), which splits at spaces and "=". Instruction fields are -1 when
    // nothing was counted.
    std::printf("result median_us=%.0f worst_us=%.0f worst_cpu_us=%.0f median_ir=%lld worst_ir=%lld\n", median, worst,
        cpuWorst, static_cast<long long>(medianIr), static_cast<long long>(worstIr));
    // Into a pipe stdout is buffered in blocks; flushing hands this pass's result over even if the
    // process is killed later.
    std::fflush(stdout);
}

// One result per "result " line, in printed order, which callers rely on to tell the passes apart
// by index. Other output is skipped, and so are unknown fields; a field that is absent keeps its
// BenchResult default.
QList<BenchResult> benchReadResults(const QByteArray &output)
{
    QList<BenchResult> results;
    for (const QByteArray &line : output.split('\n')) {
        if (!line.startsWith("result "))
            continue;
        BenchResult result;
        for (const QByteArray &field : line.mid(7).split(' ')) {
            const qsizetype at = field.indexOf('=');
            if (at < 0)
                continue;
            const QByteArray name = field.left(at);
            const QByteArray value = field.mid(at + 1);
            if (name == "median_us")
                result.medianUs = value.toDouble();
            else if (name == "worst_us")
                result.worstUs = value.toDouble();
            else if (name == "worst_cpu_us")
                result.worstCpuUs = value.toDouble();
            else if (name == "median_ir")
                result.medianIr = value.toLongLong();
            else if (name == "worst_ir")
                result.worstIr = value.toLongLong();
        }
        results.append(result);
    }
    return results;
}
