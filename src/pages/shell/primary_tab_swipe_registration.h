#pragma once

#include "stores/navigation/primary_tab_swipe_controller.h"

#include <QPointer>
#include <QWidget>

// A tab screen's consumer of its primary tab's swipes, registered with the controller of the main shell the
// screen sits in. attach() (when the screen is shown) registers with the nearest shell's controller, leaving an
// earlier one; detach() unregisters, and so does destruction, except while the shell itself is being destroyed
// (its children go last: it is no main shell any more and its controller is already gone).
class PrimaryTabSwipeRegistration final {
public:
    PrimaryTabSwipeRegistration(int tab, PrimaryTabSwipeController::Consumer consumer);
    ~PrimaryTabSwipeRegistration();
    PrimaryTabSwipeRegistration(const PrimaryTabSwipeRegistration &) = delete;
    PrimaryTabSwipeRegistration &operator=(const PrimaryTabSwipeRegistration &) = delete;

    void attach(const QWidget *screen);
    void detach();

private:
    int m_tab;
    PrimaryTabSwipeController::Consumer m_consumer;
    PrimaryTabSwipeController *m_controller = nullptr;
    QPointer<QWidget> m_shell; // the shell that owns the controller
    PrimaryTabSwipeController::Registration m_registration = 0;
};
