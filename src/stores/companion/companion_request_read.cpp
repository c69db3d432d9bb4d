/*
 * Reads one open request as a coroutine behind an auto-disposing provider family keyed by the
 * request's id. The repository is watched rather than merely read, so a new one makes the entry
 * load again.
 */
#include "stores/companion/companion_request_read.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "providers/ref.h"

namespace {

QCoro::Task<CompanionBooking> companionReadRequest(Ref ref, QString id)
{
    // The shared pointer stays in the coroutine's frame, which keeps the repository alive while
    // the read is suspended.
    const std::shared_ptr<CompanionRepository> repository = ref.watch(companionRepositoryProvider);
    auto reading = repository->read<CompanionBooking>(
        QStringLiteral("/open-requests/") + companionPathSegment(id), &CompanionBooking::fromJson);
    CompanionBooking request = co_await std::move(reading);
    co_return request;
}

} // namespace

constinit const AsyncProviderFamily<CompanionBooking, QString> companionRequestProvider
    = AsyncProviderFamily<CompanionBooking, QString>::autoDispose(
        "companionRequestProvider", [](Ref ref, QString id) { return companionReadRequest(std::move(ref), std::move(id)); });
