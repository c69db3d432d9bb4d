#pragma once

#include "api/client/api_exception.h"
#include "support/client_error_expect.h"
#include "support/run_task.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace testsupport {

namespace failure {

template<typename T> void runToItsEnd(QCoro::Task<T> task, std::chrono::milliseconds timeout)
{
    if constexpr (std::is_void_v<T>)
        runTask(std::move(task), timeout);
    else
        (void)runTask(std::move(task), timeout);
}

} // namespace failure

// Runs the task to its end and returns the `E` it failed with. A task that succeeds throws, and one that fails
// otherwise passes its failure on, so the test fails saying what happened instead.
template<typename E, typename T> E failureOf(QCoro::Task<T> task, std::chrono::milliseconds timeout = 10s)
{
    try {
        failure::runToItsEnd(std::move(task), timeout);
    } catch (const E &error) {
        return error;
    }
    throw std::logic_error("the task did not fail");
}

// The message of the client error the task fails with when it is of `domain` (and `kind`, when given); else a text
// saying what happened instead, so that comparing it with the expected message fails with the reason.
template<typename T>
QString clientFailureOf(ClientError::Domain domain, std::optional<ClientError::Kind> kind, QCoro::Task<T> task,
    std::chrono::milliseconds timeout = 10s)
{
    return clientFailureOf(domain, kind, [&] { failure::runToItsEnd(std::move(task), timeout); });
}

// The message of the ApiException of `type` the task fails with; else a text saying what happened instead.
template<typename T>
QString apiFailureOf(ApiExceptionType type, QCoro::Task<T> task, std::chrono::milliseconds timeout = 10s)
{
    try {
        failure::runToItsEnd(std::move(task), timeout);
    } catch (const ApiException &error) {
        if (error.type() == type)
            return error.message();
        return QStringLiteral("api failure of another type: ") + error.message();
    } catch (const std::exception &error) {
        return QStringLiteral("other failure: ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("no failure");
}

// What the failure the task ends in says (its what()), or "no failure".
template<typename T> std::string failureTextOf(QCoro::Task<T> task, std::chrono::milliseconds timeout = 10s)
{
    try {
        failure::runToItsEnd(std::move(task), timeout);
    } catch (const std::exception &error) {
        return error.what();
    }
    return "no failure";
}

} // namespace testsupport
