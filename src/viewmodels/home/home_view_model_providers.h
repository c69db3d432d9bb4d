#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "viewmodels/home/home_refresh_status_controller.h"
#include "viewmodels/home/home_session_key.h"
#include "viewmodels/home/home_view_model.h"

#include <QString>

#include <optional>

class ProviderContainer;

// (generation, user id as stored) of the session; changes only when one of the two does.
extern const Provider<HomeSessionKey> homeSessionKeyProvider;
// One view model per key, built once and kept until the family is invalidated (the end of a session does that).
// The page watches the member for the current key and calls the holder's operations through notifier().
extern const NotifierProviderFamily<HomeViewModel, HomeSessionKey> homeViewModelProvider;
// The refresh indicator of the home tab; idle again whenever the home session key changes.
extern const NotifierProvider<HomeRefreshStatusController> homeRefreshStatusProvider;
// The signed-in user's own creator id (greater than 0), or none; no follow button is shown for it.
extern const Provider<std::optional<qint64>> homeViewerCreatorIdProvider;

// The router's early start of the home load: for exactly "/home", while signed in past profile completion and
// outside a sign-out, creates the view model of the current key (and so starts its build). Never navigates.
void preloadHomeForRoute(ProviderContainer &container, const QString &location);
