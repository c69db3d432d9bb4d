#pragma once

#include "api/client/api_exception.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

struct CompanionStatus;

// Refuses a companion request by failing; completes when it may be sent.
using CompanionRequestGuard = std::function<QCoro::Task<void>(const QString &path, const QString &method)>;

// Starts watching the session when a check begins; the predicate it returns says whether the session identity is
// still the same, the session is still authenticated and no session termination is under way.
using SessionContinuity = std::function<std::function<bool()>()>;

// The companion request policy's guard: awaits the current companion status, then lets the request through only
// when the session did not change meanwhile and the status allows it; otherwise fails with the business
// ApiException "当前服务暂不可用，请刷新后重试" and nothing is sent. A failure of the status read itself propagates.
[[nodiscard]] CompanionRequestGuard makeCompanionRequestGuard(
    std::function<QCoro::Task<CompanionStatus>()> readStatus, SessionContinuity sessionContinuity);

// The guard used until the session is bound: refuses every companion request (a missing status is a refusal).
[[nodiscard]] CompanionRequestGuard refusingCompanionRequestGuard();
