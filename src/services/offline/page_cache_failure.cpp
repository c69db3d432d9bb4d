/*
 * Sorts a fetch failure by its exception type, and builds the cancelled error for a switched
 * account, which classify reads as Ignored.
 */
#include "services/offline/page_cache_failure.h"

#include "api/client/api_exception.h"

namespace PageCacheFailure {

Kind classify(std::exception_ptr error)
{
    // An exception_ptr can be inspected only by rethrowing it; it must not be null, as rethrowing
    // null is undefined.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        switch (e.type()) {
        case ApiExceptionType::cancelled:
            return Kind::Ignored;
        case ApiExceptionType::connection:
        case ApiExceptionType::timeout:
        case ApiExceptionType::server:
            return Kind::Transient;
        case ApiExceptionType::business:
        case ApiExceptionType::unauthorized:
        case ApiExceptionType::badCertificate:
        case ApiExceptionType::unknown:
        case ApiExceptionType::invalidResponse:
            return Kind::Definitive;
        }
        // Reached only by a value outside the cases above, which then counts as a refusal and not
        // as a network fault.
        return Kind::Definitive;
    } catch (...) {
        // Not an error of the REST road: nothing says the data is wrong, so the copy stays.
        return Kind::Transient;
    }
}

std::exception_ptr accountSwitched()
{
    return std::make_exception_ptr(ApiException(ApiExceptionType::cancelled, QStringLiteral("账号已切换")));
}

} // namespace PageCacheFailure
