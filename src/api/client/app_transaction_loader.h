#pragma once

#include "api/client/companion_request_guard.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// Yields the signed App Store app-transaction statement.
using AppTransactionLoader = std::function<QCoro::Task<QString>()>;

// The statement policy's source: the App Store statement from load (by default the process's loader),
// handed out only when the session did not change while it loaded; otherwise the cancelled ApiException
// "登录状态已变化，请重试". A failure of the load itself propagates.
[[nodiscard]] AppTransactionLoader makeAppTransactionLoader(
    SessionContinuity sessionContinuity, std::function<QCoro::Task<QString>()> load = {});
