/*
 * Reads replacement offers as a list, optionally tied to a booking, and singly by id. Both
 * families follow the same path: the builder moves its argument into a coroutine, which watches
 * the repository, starts the request and awaits the decoded value. The single read does not draw
 * on a list already loaded, so after a change each family has to be invalidated for itself.
 */
#include "stores/companion/companion_replacement_providers.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "providers/ref.h"

#include <QHashFunctions>

namespace {

// The repository is held for the whole read.
QCoro::Task<CompanionPage<CompanionReplacement>> readReplacements(Ref ref, CompanionReplacementsKey key)
{
    const std::shared_ptr<CompanionRepository> repository = ref.watch(companionRepositoryProvider);
    // The optional booking id goes to the path helper as it is, so the choice of list is made
    // there. No read options are passed, hence no cursor.
    auto loading = repository->page<CompanionReplacement>(
        companionReplacementsPath(key.bookingId), &CompanionReplacement::fromJson);
    CompanionPage<CompanionReplacement> page = co_await std::move(loading);
    co_return page;
}

QCoro::Task<CompanionReplacement> readReplacement(Ref ref, QString id)
{
    // Watched before the await, so a new repository rebuilds the offer, while this local owner
    // keeps the current one alive until the read ends.
    const std::shared_ptr<CompanionRepository> repository = ref.watch(companionRepositoryProvider);
    auto loading = repository->read<CompanionReplacement>(companionReplacementPath(id), &CompanionReplacement::fromJson);
    CompanionReplacement offer = co_await std::move(loading);
    co_return offer;
}

} // namespace

size_t qHash(const CompanionReplacementsKey &key, size_t seed)
{
    // A key without a booking hashes as (false, "") and one with an empty id as (true, ""), in
    // line with their being different keys.
    return qHashMulti(seed, key.bookingId.has_value(), key.bookingId.value_or(QString()));
}

constinit const AsyncProviderFamily<CompanionPage<CompanionReplacement>, CompanionReplacementsKey>
    companionReplacementsProvider
    = AsyncProviderFamily<CompanionPage<CompanionReplacement>, CompanionReplacementsKey>::autoDispose(
        "companionReplacementsProvider",
        [](Ref ref, CompanionReplacementsKey key) { return readReplacements(std::move(ref), std::move(key)); });

constinit const AsyncProviderFamily<CompanionReplacement, QString> companionReplacementDetailProvider
    = AsyncProviderFamily<CompanionReplacement, QString>::autoDispose("companionReplacementDetailProvider",
        [](Ref ref, QString id) { return readReplacement(std::move(ref), std::move(id)); });
