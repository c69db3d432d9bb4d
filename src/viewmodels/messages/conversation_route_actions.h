#pragma once

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>

// The navigation a conversation screen starts: push a page and await its result, pop the conversation (false when
// nothing can be popped), go to a location. Tests record them instead of driving a router.
struct ConversationRouteActions final {
    std::function<QCoro::Task<QVariant>(QString location)> push;
    std::function<bool()> pop;
    std::function<void(QString location)> go;
};
