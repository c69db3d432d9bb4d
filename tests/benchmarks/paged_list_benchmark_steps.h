#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>
#include <utility>

class QScrollBar;
class QWidget;

// What the benchmark's row delegate did, counted over the whole run; a step's share is the difference.
struct BenchWork {
    int measured = 0; // item rows measured (size hints asked)
    int painted = 0; // item rows painted
};

// One scroll step: where it went and what ran in it, so a step slowed by another process (same work as
// a median step, more time) can be told from one that did more.
struct BenchStep {
    int index = 0;
    int value = 0; // the scroll position it went to
    qint64 ns = 0;
    qint64 cpuNs = 0; // the thread's own processor time: short of ns when another process held the core
    qint64 instructions = -1; // counted only under callgrind (see paged_list_benchmark.cpp)
    int firstRow = -1; // the rows in view after it
    int lastRow = -1;
    int measured = 0;
    int painted = 0;
    int rangeChange = 0; // the scroll range's change: estimates corrected, or rows added
    int rowsAdded = 0; // rows a page brought in during the step
};

struct BenchScroll {
    int stepPx = 0;
    QList<BenchStep> steps;
};

struct BenchScrollHooks {
    // The first and last row in view, or -1 where the list has no rows to tell.
    std::function<std::pair<int, int>()> rowsInView;
    std::function<int()> rowCount;
    // Runs inside every step after the scroll in place of the repaint: the event loop, which lets the pages
    // arrive that the scroll asked for and paints, as in use. Null for a list filled before: a repaint.
    std::function<void()> duringStep;
};

// Steps through the whole scroll range a quarter of the viewport at a time, repainting at every step. The
// range is read at every step: the painted list corrects its estimate as rows are measured, and grows as
// pages arrive.
[[nodiscard]] BenchScroll benchScrollThrough(
    QScrollBar *bar, QWidget *viewport, const BenchWork &work, const BenchScrollHooks &hooks);

// The figures of one pass run one or more times over the same steps: each step's fastest run (its own cost;
// another process only ever adds) and each run's worst step, the worst steps with what ran in them, and one
// line "result median_us=… worst_us=… worst_cpu_us=… median_ir=… worst_ir=…" for the parent process to read.
void benchPrintScroll(const char *title, const QList<BenchScroll> &runs);

// The figures a child process printed on its result line; negative where it printed none.
struct BenchResult {
    double medianUs = -1;
    double worstUs = -1;
    double worstCpuUs = -1;
    qint64 medianIr = -1;
    qint64 worstIr = -1;
};
[[nodiscard]] QList<BenchResult> benchReadResults(const QByteArray &output);
