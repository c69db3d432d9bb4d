/*
 * Builds the error's log text and tells cancellations from other failures.
 */
#include "async/cancelled_error.h"

#include "utils/client_error.h"

namespace {

// The reason "closed" gives "cancelled: closed"; an empty one gives no colon.
std::string describe(const QString &reason)
{
    return reason.isEmpty() ? std::string("cancelled") : "cancelled: " + reason.toStdString();
}

} // namespace

CancelledError::CancelledError(const QString &reason)
    : std::runtime_error(describe(reason))
    , m_reason(reason)
{
}

bool isCancellation(const std::exception_ptr &failure)
{
    return errorIs<CancelledError>(failure);
}
