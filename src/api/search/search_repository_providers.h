#pragma once

#include "providers/provider.h"

#include <memory>

class PreferencesStore;
class SearchRepository;
class SearchResultsRepository;

// The preferences the search history lives in: a private in-memory store by default; start-up overrides it with
// the opened process preferences. The history belongs to the device, not to an account.
extern const Provider<std::shared_ptr<PreferencesStore>> searchHistoryPreferencesProvider;
extern const Provider<std::shared_ptr<SearchRepository>> searchRepositoryProvider;
extern const Provider<std::shared_ptr<SearchResultsRepository>> searchResultsRepositoryProvider;
