/*
 * Connects the interest catalogue to the providers: the repository follows the network client, the
 * categories are fetched through it, and the options are flattened from the categories. The
 * options await the categories' future instead of calling the repository, so they add no request
 * of their own.
 */
#include "api/interests/interest_catalog_providers.h"

#include "api/client/network_client_providers.h"
#include "api/interests/interest_catalog_repository.h"
#include "providers/changes/stale_change.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<InterestCatalogRepository>> interestCatalogRepositoryProvider(
    "interestCatalogRepositoryProvider",
    [](Ref &ref) { return std::make_shared<InterestCatalogRepository>(ref.watch(networkClientProvider)); });

const AsyncProvider<QList<InterestCategory>> interestCategoriesProvider(
    "interestCategoriesProvider", [](Ref ref) -> QCoro::Task<QList<InterestCategory>> {
        StaleChange::reloadOn(ref, kInterestCategoriesKind);
        // Read rather than watched, so a repository rebuilt with a new network client does not by
        // itself fetch the catalogue again.
        const std::shared_ptr<InterestCatalogRepository> repository = ref.read(interestCatalogRepositoryProvider);
        auto fetch = repository->fetchCategories();
        QList<InterestCategory> categories = co_await std::move(fetch);
        co_return categories;
    });

const AsyncProvider<QList<InterestOption>> interestOptionsProvider(
    "interestOptionsProvider", [](Ref ref) -> QCoro::Task<QList<InterestOption>> {
        StaleChange::reloadOn(ref, kInterestOptionsKind);
        auto categoriesTask = ref.future(interestCategoriesProvider);
        const QList<InterestCategory> categories = co_await std::move(categoriesTask);
        QList<InterestOption> options;
        for (const InterestCategory &category : categories)
            options.append(category.interests);
        co_return options;
    });
