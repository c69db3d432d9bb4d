#pragma once

// The timing steps the list benchmarks share: milliseconds of a running timer, running the event loop until a
// condition holds, scrolling a list half a viewport a step with a repaint each step, and one printed line of a
// figure beside its same-run baseline and the goal for their ratio.
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace benchtiming {

inline double ms(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Runs the event loop, sliceMs at a time, until condition holds or timeoutMs passed; false on the time-out.
inline bool until(const std::function<bool()> &condition, int timeoutMs = 120000, int sliceMs = 5)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
    }
    return true;
}

struct ScrollFigures {
    double meanMs = 0;
    double worstMs = 0;
    double paintMeanMs = 0; // of which the repaint of the viewport
    int frames = 0;
};

// From the top to the bottom of the bar, half a viewport a step, repainting each step; a step is the bar's move and
// the repaint.
inline ScrollFigures scrollThrough(QAbstractScrollArea *area)
{
    QScrollBar *bar = area->verticalScrollBar();
    const int step = std::max(1, area->viewport()->height() / 2);
    ScrollFigures figures;
    double total = 0;
    double paintTotal = 0;
    for (int value = 0; value <= bar->maximum(); value += step) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(value);
        QElapsedTimer paint;
        paint.start();
        area->viewport()->repaint();
        paintTotal += ms(paint);
        const double stepMs = ms(frame);
        figures.worstMs = std::max(figures.worstMs, stepMs);
        total += stepMs;
        ++figures.frames;
    }
    figures.meanMs = total / std::max(1, figures.frames);
    figures.paintMeanMs = paintTotal / std::max(1, figures.frames);
    return figures;
}

inline void printRatioLine(const char *what, double figureMs, double goalRatio, double baselineMs)
{
    const double ratio = baselineMs > 0 ? figureMs / baselineMs : 0.0;
    std::printf("  %-28s %9.3f ms   baseline %9.3f ms   ratio %5.1fx   goal <= %.1fx %s\n", what, figureMs, baselineMs,
        ratio, goalRatio, ratio <= goalRatio ? "met" : "missed");
}

} // namespace benchtiming
