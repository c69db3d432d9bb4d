#include "platform/desktop/first_frame.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Runs then once, at the turn of the loop after the watched object first gets an event the test accepts: the paint
// that event starts is over by then.
class FirstEventWatch final : public QObject {
public:
    using Test = bool (*)(QObject *watched, QEvent *event);

    FirstEventWatch(QObject *watched, Test test, std::function<void()> then)
        : QObject(watched)
        , m_test(test)
        , m_then(std::move(then))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_test(watched, event)) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, std::move(m_then));
            deleteLater();
        }
        return false;
    }

private:
    Test m_test;
    std::function<void()> m_then;
};

// The window's first exposure, whose paint draws the first frame.
bool isExposure(QObject *watched, QEvent *event)
{
    return event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed();
}

// A widget window paints what changed on the update request the toolkit posts it.
bool isUpdateRequest(QObject *, QEvent *event)
{
    return event->type() == QEvent::UpdateRequest;
}

} // namespace

void FirstFrame::after(QWidget *window, std::function<void()> then)
{
    if (!then)
        return;
    QWindow *handle = window ? window->windowHandle() : nullptr;
    if (!handle || handle->isExposed()) {
        QTimer::singleShot(0, qApp, std::move(then));
        return;
    }
    new FirstEventWatch(handle, &isExposure, std::move(then));
}

void FirstFrame::afterNextPaint(QWidget *window, std::function<void()> then)
{
    if (!then)
        return;
    QWidget *top = window ? window->window() : nullptr;
    QWindow *handle = top ? top->windowHandle() : nullptr;
    if (!handle || !handle->isExposed()) {
        after(top, std::move(then));
        return;
    }
    new FirstEventWatch(top, &isUpdateRequest, std::move(then));
    top->update();
}

void FirstFrame::whenIdle(std::function<void()> then)
{
    if (!then)
        return;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        QTimer::singleShot(0, qApp, std::move(then));
        return;
    }
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp, std::move(then),
        Qt::SingleShotConnection);
}
