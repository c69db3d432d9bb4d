#include "platform/desktop/first_frame.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Sees the window's first exposure go by; the paint that exposure runs is over at the next turn of the loop.
class FirstFrameExposeWatch final : public QObject {
public:
    FirstFrameExposeWatch(QWindow *window, std::function<void()> then)
        : QObject(window)
        , m_then(std::move(then))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, std::move(m_then));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

// Sees the window's next repaint go by: a widget window paints what changed on the update request the toolkit
// posts it, so the paint is over at the next turn of the loop.
class NextPaintWatch final : public QObject {
public:
    NextPaintWatch(QWidget *window, std::function<void()> then)
        : QObject(window)
        , m_then(std::move(then))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, std::move(m_then));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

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
    handle->installEventFilter(new FirstFrameExposeWatch(handle, std::move(then)));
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
    top->installEventFilter(new NextPaintWatch(top, std::move(then)));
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
