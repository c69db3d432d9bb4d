/*
 * Turns a captured exception into the sentence a screen shows. The entry point picks a helper by
 * domain, and the helper rethrows the stored exception so that the catch clauses can sort it by
 * type. A failure no clause settles ends in a fixed text or the caller's own.
 */
#include "api/client/failure_text.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_access_denial.h"
#include "models/im/im_client_exception.h"
#include "utils/client_error.h"

namespace {

QString companionFailureTextOf(const std::exception_ptr &error)
{
    try {
        // Rethrowing a null exception_ptr is undefined behaviour, so a null error skips the throw
        // and reads the fallback below.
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

QString membershipSupportFailureTextOf(const std::exception_ptr &error)
{
    // Asked before the code and status: a denial that also carries status 409 reads as denied, not
    // as changed.
    if (isMembershipAccessDenial(error))
        return QString::fromUtf16(kMembershipSupportAccessDenied);
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        // The business code wins over the status: 50304 sent with HTTP 409 reads as closed.
        if (failure.code() == 50304)
            return QString::fromUtf16(kMembershipSupportClosed);
        if (failure.statusCode() == 409)
            return QString::fromUtf16(kMembershipSupportChanged);
    } catch (...) {
    }
    return QString::fromUtf16(kMembershipSupportFailureFallback);
}

QString commonFailureTextOf(const std::exception_ptr &error, const QString &fallback)
{
    const QString otherwise = fallback.isEmpty() ? QString::fromUtf16(kFailureFallback) : fallback;
    if (!error)
        return otherwise;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return api.message();
    } catch (const ImClientException &chat) {
        return chat.message().isEmpty() ? otherwise : chat.message();
    } catch (const ClientError &client) {
        return client.isUserFacing() && !client.message().isEmpty() ? client.message() : otherwise;
    } catch (...) {
        return otherwise;
    }
}

} // namespace

QString failureText(const std::exception_ptr &error, FailureTextDomain domain, const QString &fallback)
{
    switch (domain) {
    case FailureTextDomain::companion:
        return companionFailureTextOf(error);
    case FailureTextDomain::membershipSupport:
        return membershipSupportFailureTextOf(error);
    case FailureTextDomain::common:
        break;
    }
    // Only the common domain gets here, so fallback has no effect on the other two.
    return commonFailureTextOf(error, fallback);
}
