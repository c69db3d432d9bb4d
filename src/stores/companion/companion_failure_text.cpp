/*
 * Turns a stored exception into display text by rethrowing it and sorting it by type.
 */
#include "stores/companion/companion_failure_text.h"

#include "api/client/api_exception.h"

QString companionFailureText(const std::exception_ptr &error)
{
    try {
        // Rethrowing a null pointer is undefined; null gets the fallback.
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        if (failure.code() == 50304)
            return QString::fromUtf16(kCompanionChannelUnavailable);
        return failure.message();
    } catch (...) {
    }
    return QString::fromUtf16(kCompanionFailureFallback);
}
