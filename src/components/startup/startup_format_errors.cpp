/*
 * Decides whether a failure counts as unreadable stored data: the built-in check runs first, then
 * each registered matcher until one accepts. A null error matches nothing.
 */
#include "components/startup/startup_format_errors.h"

#include "utils/client_error.h"
#include "utils/json_format_error.h"

#include <vector>

namespace {

std::vector<StartupFormatErrors::Matcher> &extraMatchers()
{
    // Built on first use, so a matcher can be added at any point of start-up.
    static std::vector<StartupFormatErrors::Matcher> matchers;
    return matchers;
}

bool isBuiltInFormatError(const std::exception_ptr &error)
{
    try {
        // An exception_ptr cannot be inspected directly; rethrowing lets the handlers sort it by
        // type.
        std::rethrow_exception(error);
    } catch (const ClientError &failure) {
        return failure.kind() == ClientError::Kind::Format
            && (failure.domain() == ClientError::Domain::Session || failure.domain() == ClientError::Domain::Legal);
    } catch (const JsonFormatError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool StartupFormatErrors::matches(const std::exception_ptr &error)
{
    if (!error)
        return false;
    if (isBuiltInFormatError(error))
        return true;
    for (const Matcher &matcher : extraMatchers()) {
        if (matcher && matcher(error))
            return true;
    }
    return false;
}

void StartupFormatErrors::addMatcher(Matcher matcher)
{
    if (matcher)
        extraMatchers().push_back(std::move(matcher));
}
