#pragma once

#include "api/interests/interest_category.h"
#include "providers/async_provider.h"
#include "providers/provider.h"

#include <QString>

#include <memory>

class InterestCatalogRepository;

extern const Provider<std::shared_ptr<InterestCatalogRepository>> interestCatalogRepositoryProvider;
// Fetched when first watched and kept for the process (not tied to the session); its stale change
// (StaleChange of kInterestCategoriesKind: a retry, or a screen that needs the catalogue as it is now) fetches again.
extern const AsyncProvider<QList<InterestCategory>> interestCategoriesProvider;
// Every option of every category, flattened in catalogue order: again with the categories, and again from the
// categories held on its own stale change (kInterestOptionsKind), which onboarding completion publishes.
extern const AsyncProvider<QList<InterestOption>> interestOptionsProvider;

inline const QString kInterestCategoriesKind = QStringLiteral("interest_categories");
inline const QString kInterestOptionsKind = QStringLiteral("interest_options");
