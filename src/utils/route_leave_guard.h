#pragma once

#include <QtPlugin>

#include <qcoro/qcorotask.h>

// A page that may refuse to be left: an unsaved draft, a save still to be confirmed. The router asks it before every
// navigation that would drop it (the back keys and buttons, a pop, a go or replace, a push that makes way for a page
// of another stack, a tab switch that drops the stack) and waits for the answer; only the end of a session drops a
// page without asking. A page (or a widget inside it) implements this and lists it with Q_INTERFACES; the router
// asks one page at a time and shares one answer among the navigations that wait for it.
class RouteLeaveGuard {
public:
    virtual ~RouteLeaveGuard() = default;

    // True lets the page go, false keeps it and ends the navigation. May ask the user first.
    [[nodiscard]] virtual QCoro::Task<bool> mayLeave() = 0;
};

#define RouteLeaveGuard_iid "com.marovane.RouteLeaveGuard"
Q_DECLARE_INTERFACE(RouteLeaveGuard, RouteLeaveGuard_iid)
