#pragma once

#include "async/completer.h"
#include "utils/route_leave_guard.h"

#include <QLabel>

#include <optional>

// A page that may refuse to be left: each question waits until the test answers it.
class LeaveGuardedPage final : public QLabel, public RouteLeaveGuard {
    Q_OBJECT
    Q_INTERFACES(RouteLeaveGuard)

public:
    using QLabel::QLabel;

    QCoro::Task<bool> mayLeave() override
    {
        ++questions;
        const Completer<bool> waiting;
        open = waiting;
        co_return co_await waiting.future();
    }

    // Answers the open question.
    void answer(bool leave)
    {
        if (open)
            open->complete(leave);
        open.reset();
    }

    int questions = 0;
    std::optional<Completer<bool>> open;
};
