#pragma once

#include "api/interests/interest_category.h"
#include "providers/async_provider.h"
#include "providers/provider.h"

#include <memory>

class InterestCatalogRepository;

extern const Provider<std::shared_ptr<InterestCatalogRepository>> interestCatalogRepositoryProvider;
// Fetched when first watched and kept for the process (not tied to the session); invalidating fetches again.
extern const AsyncProvider<QList<InterestCategory>> interestCategoriesProvider;
// Every option of every category, flattened in catalogue order. Onboarding completion invalidates it.
extern const AsyncProvider<QList<InterestOption>> interestOptionsProvider;
