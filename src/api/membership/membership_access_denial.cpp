/*
 * Classifies a stored exception by rethrowing it locally and examining its type, status and
 * business code; nothing escapes to the caller.
 */
#include "api/membership/membership_access_denial.h"

#include "api/client/api_exception.h"

bool isMembershipAccessDenial(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        const std::optional<int> status = failure.statusCode();
        const std::optional<qint64> code = failure.code();
        // Any one of the three signs is enough, and an absent status or code simply does not
        // match.
        return failure.type() == ApiExceptionType::unauthorized || (status && (*status == 401 || *status == 403 || *status == 404))
            || (code && (*code == 40101 || *code == 40102 || *code == 40301 || *code == 40401));
    } catch (...) {
        return false;
    }
}
