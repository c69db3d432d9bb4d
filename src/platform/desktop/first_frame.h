#pragma once

#include <functional>

class QWidget;

// What waits for a window's first frame: work the first frame does not draw with (the toolkit's translations, the
// end of the start-up record) runs once the window was first exposed and the paint of that exposure is over.
namespace FirstFrame {

// Runs then once, at the turn of the event loop after the window's first exposure; at the next turn when the
// window is not shown yet or is on screen already.
void after(QWidget *window, std::function<void()> then);

// Runs then once, at the turn of the event loop after the window next paints (a repaint is asked for): for work
// that waits for what was just put in a window already on screen. A window not exposed yet is left to after().
void afterNextPaint(QWidget *window, std::function<void()> then);

// Runs then once, when the event loop next has nothing to do and is about to wait (at the next turn when no loop
// runs an event dispatcher yet).
void whenIdle(std::function<void()> then);

} // namespace FirstFrame
