/*
 * Reads the service history at two levels: pages chosen by cursor, and single records chosen by
 * assignment id. Each family's builder moves its argument into a coroutine that watches the
 * repository, starts the request and awaits it. The two families keep separate results, so
 * invalidating the pages does not reread an open detail.
 */
#include "stores/companion/companion_history_providers.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "providers/ref.h"
#include "utils/json_read.h"

#include <QHashFunctions>

namespace {

// The repository is held for the whole read.
QCoro::Task<CompanionPage<CompanionServiceHistory>> readHistoryPage(Ref ref, CompanionHistoryKey key)
{
    // Watched before the first suspension, so a replaced repository rebuilds this page.
    const std::shared_ptr<CompanionRepository> repository = ref.watch(companionRepositoryProvider);
    CompanionReadOptions options;
    if (key.cursor)
        options.query["cursor"] = JsonRead::toStd(*key.cursor);
    auto loading = repository->page<CompanionServiceHistory>(
        QStringLiteral("/provider/history"), &companionHistoryRecord, std::move(options));
    CompanionPage<CompanionServiceHistory> page = co_await std::move(loading);
    co_return page;
}

QCoro::Task<CompanionHistoryDetail> readHistoryDetail(Ref ref, QString assignmentId)
{
    // This local owner keeps the repository alive until the awaited detail has arrived.
    const std::shared_ptr<CompanionRepository> repository = ref.watch(companionRepositoryProvider);
    auto loading = repository->read<CompanionHistoryDetail>(
        companionHistoryPath(assignmentId), &CompanionHistoryDetail::fromJson);
    CompanionHistoryDetail detail = co_await std::move(loading);
    co_return detail;
}

} // namespace

size_t qHash(const CompanionHistoryKey &key, size_t seed)
{
    // Whether a cursor exists is hashed beside its text, because an absent and an empty cursor are
    // different keys.
    return qHashMulti(seed, key.cursor.has_value(), key.cursor.value_or(QString()));
}

constinit const AsyncProviderFamily<CompanionPage<CompanionServiceHistory>, CompanionHistoryKey> companionHistoryProvider
    = AsyncProviderFamily<CompanionPage<CompanionServiceHistory>, CompanionHistoryKey>::autoDispose(
        "companionHistoryProvider",
        [](Ref ref, CompanionHistoryKey key) { return readHistoryPage(std::move(ref), std::move(key)); });

// A QString argument brings Qt's own equality and hash, so this family needs no key type.
constinit const AsyncProviderFamily<CompanionHistoryDetail, QString> companionHistoryDetailProvider
    = AsyncProviderFamily<CompanionHistoryDetail, QString>::autoDispose(
        "companionHistoryDetailProvider",
        [](Ref ref, QString id) { return readHistoryDetail(std::move(ref), std::move(id)); });
