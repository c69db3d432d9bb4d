/*
 * Turns the exception of a failed attempt into a decision: end quietly, retry or stop, plus what
 * to log and what the caller sees. It changes nothing itself; the caller acts on the verdict.
 */
#include "services/im/im_attempt_failure.h"

#include "api/client/api_exception.h"

// failure must not be null, since it is rethrown to find its type. The default verdict is quiet
// with nothing passed on, which is how a stale attempt's known failures end.
ImAttemptFailure::Verdict ImAttemptFailure::judge(const std::exception_ptr &failure, bool current, const Phases &phases)
{
    Verdict verdict;
    try {
        std::rethrow_exception(failure);
    } catch (const ImClientException &clientFailure) {
        if (!current)
            return verdict;
        verdict.phase = phases.client;
        verdict.code = clientFailure.code();
        // Kinds other than these two stop recovery, Unknown included.
        if (clientFailure.kind() == ImFailureKind::Transient || clientFailure.kind() == ImFailureKind::CredentialExpired) {
            verdict.next = Next::retry;
        } else {
            verdict.next = Next::stop;
            verdict.terminal = clientFailure;
        }
        verdict.passedOn = failure;
    } catch (const ApiException &apiFailure) {
        if (!current)
            return verdict;
        verdict.phase = phases.session;
        verdict.code = apiFailure.code();
        // These refusals become AccountRejected; other API failures are retried.
        if (apiFailure.type() == ApiExceptionType::unauthorized || apiFailure.code() == 40302) {
            verdict.next = Next::stop;
            verdict.terminal = ImClientException(apiFailure.message(), std::nullopt, ImFailureKind::AccountRejected);
        } else {
            verdict.next = Next::retry;
        }
        verdict.passedOn = failure;
    } catch (...) {
        if (current) {
            verdict.next = Next::retry;
            verdict.phase = phases.unknown;
        }
        // Set for a stale attempt too: nothing is logged or retried, yet the waiting caller still
        // gets an error.
        verdict.passedOn
            = std::make_exception_ptr(ImClientException(phases.unknownText, std::nullopt, phases.unknownKind));
    }
    return verdict;
}
