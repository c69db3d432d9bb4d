#pragma once

#include "api/creator/creator_detail.h"
#include "providers/async_provider.h"
#include "providers/notifier_provider.h"
#include "viewmodels/creator/creator_detail_view_model.h"

// One creator's detail, read through the creator repository of the current session; kept when unwatched.
// Invalidating it makes the creator's page load again.
extern const AsyncProviderFamily<CreatorDetail, qint64> creatorPublicDetailProvider;
// The holder behind a creator's page, kept when unwatched, so a revisited page shows its last state at once.
// Built again for every session identity, repository and invalidated detail.
extern const NotifierProviderFamily<CreatorDetailViewModel, qint64> creatorDetailViewModelProvider;
