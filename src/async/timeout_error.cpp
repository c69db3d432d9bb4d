/*
 * Composes the message of a timeout error: a limit of 1500 ms with an empty name gives "operation
 * timed out after 1500 ms".
 */
#include "async/timeout_error.h"

#include <string>

namespace {

std::string describe(std::chrono::milliseconds limit, const QString &what)
{
    const std::string subject = what.isEmpty() ? std::string("operation") : what.toStdString();
    return subject + " timed out after " + std::to_string(limit.count()) + " ms";
}

} // namespace

TimeoutError::TimeoutError(std::chrono::milliseconds limit, const QString &what)
    : std::runtime_error(describe(limit, what))
    , m_limit(limit)
{
}
