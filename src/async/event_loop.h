#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

class QObject;

// Runs fn on a later turn of the event loop, after the events already queued. Dropped unheard when
// context is destroyed first; a null context means the application object.
void postToLoop(QObject *context, std::function<void()> fn);

// Resumes the awaiting coroutine on the next turn of the event loop, after the events queued before the
// call (the task is eager: the turn is queued when this is called, not when it is awaited).
[[nodiscard]] QCoro::Task<void> afterCurrentEvent();
