/*
 * Wires the search repositories to the network client and the history to its preferences store.
 * The store has its own provider, so overriding that one moves the history without changing how
 * the repository is built.
 */
#include "api/search/search_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/search/search_repository.h"
#include "api/search/search_results_repository.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<PreferencesStore>> searchHistoryPreferencesProvider(
    "searchHistoryPreferencesProvider",
    [](Ref &) -> std::shared_ptr<PreferencesStore> { return std::make_shared<InMemoryPreferencesStore>(); });

const Provider<std::shared_ptr<SearchRepository>> searchRepositoryProvider(
    "searchRepositoryProvider", [](Ref &ref) -> std::shared_ptr<SearchRepository> {
        // Both are watched: replacing either the client or the store builds a new repository.
        return std::make_shared<NetworkSearchRepository>(
            ref.watch(networkClientProvider), ref.watch(searchHistoryPreferencesProvider));
    });

const Provider<std::shared_ptr<SearchResultsRepository>> searchResultsRepositoryProvider(
    "searchResultsRepositoryProvider", [](Ref &ref) -> std::shared_ptr<SearchResultsRepository> {
        return std::make_shared<NetworkSearchResultsRepository>(ref.watch(networkClientProvider));
    });
