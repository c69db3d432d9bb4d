/*
 * Reads one schedule change by its id through the companion repository. The repository is watched,
 * so a new one leads to a new read.
 */
#include "stores/companion/companion_change_providers.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "providers/ref.h"

namespace {

// The repository and the id are taken by value, so the coroutine keeps its own copies alive while
// the read is suspended.
QCoro::Task<CompanionChange> readCompanionChange(std::shared_ptr<CompanionRepository> repository, QString changeId)
{
    auto reading = repository->read<CompanionChange>(
        QStringLiteral("/changes/") + companionPathSegment(changeId), &CompanionChange::fromJson);
    CompanionChange change = co_await std::move(reading);
    co_return change;
}

} // namespace

constinit const AsyncProviderFamily<CompanionChange, QString> companionChangeDetailProvider
    = AsyncProviderFamily<CompanionChange, QString>::autoDispose("companionChangeDetailProvider", [](Ref ref, QString id) {
          return readCompanionChange(ref.watch(companionRepositoryProvider), std::move(id));
      });
