#pragma once

#include "api/companion/companion_status.h"
#include "providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ProviderContainer;
class Ref;

// What the router reads of features that bind it from their own providers: the intro guide, the companion
// status and the home preload. Each owner replaces its entries (an override of routerBindingsProvider, or a
// new default once its providers exist); until then the defaults below hold.
struct RouterBindings final {
    // The completed intro guide version: 0 until the intro guide was completed once.
    std::function<int(ProviderContainer &)> completedIntroVersion;
    // Calls back on every change of the intro guide state for as long as the build of ref lasts.
    std::function<void(Ref &, std::function<void()>)> listenIntroGuide;
    // Drops the loaded status so the next read loads a fresh one.
    std::function<void(ProviderContainer &)> invalidateCompanionStatus;
    // The current companion status; throws when it cannot be loaded.
    std::function<QCoro::Task<CompanionStatus>(ProviderContainer &)> companionStatus;
    // Calls back with every loaded status (previous none for the first), for as long as the build of ref
    // lasts; listening keeps the status alive meanwhile.
    std::function<void(Ref &, std::function<void(std::optional<CompanionStatus>, CompanionStatus)>)>
        listenCompanionStatus;
    // Starts the home feed's load early when the path is "/home".
    std::function<void(ProviderContainer &, const QString &path)> preloadHomeForRoute;
};

// Defaults: the intro guide store, the signed-in user's companion status, and the home view model's preload.
extern const Provider<RouterBindings> routerBindingsProvider;
