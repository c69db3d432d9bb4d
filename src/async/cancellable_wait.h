#pragma once

#include "async/cancel_token.h"
#include "async/cancelled_error.h"
#include "async/completer.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QScopeGuard>
#include <QString>

#include <utility>

// Awaits the task, but gives up with CancelledError (carrying the token's reason) as soon as the token is
// cancelled; a token cancelled already gives up at once. The task runs on to its end either way and an
// outcome that comes after the cancel is dropped. A null token waits for the task plainly.
template<typename T> [[nodiscard]] QCoro::Task<T> cancellableWait(QCoro::Task<T> task, CancelTokenPtr token)
{
    if (!token)
        co_return co_await std::move(task);
    if (token->isCancelled())
        throw CancelledError(token->reason());
    Completer<T> race;
    race.completeFrom(std::move(task));
    // The frame holds the token, so the connection cannot outlive it; it goes when this wait ends.
    const auto connection = QObject::connect(token.get(), &CancelToken::cancelled,
        [race](const QString &reason) mutable { race.fail(CancelledError(reason)); });
    const auto disconnect = qScopeGuard([&connection]() { QObject::disconnect(connection); });
    co_return co_await race.future();
}
