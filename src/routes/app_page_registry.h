#pragma once

#include "constants/routes/route_state.h"

#include <QString>

#include <functional>
#include <vector>

class AppRouter;
class ProviderContainer;
class QWidget;

// Where each feature plugs its screens into every router: a router is made anew for every session identity,
// so pages are registered once for the process and handed to each new router. A factory that gives nullptr
// shows the plain page.
class AppPageRegistry final {
public:
    using Factory = std::function<QWidget *(ProviderContainer &container, const RouteState &state)>;

    AppPageRegistry() = delete;

    // Registers a feature's pages with a router directly (for features that register several paths).
    using RouterRegistrar = std::function<void(AppRouter &router, ProviderContainer &container)>;

    // A later registration of the same pattern replaces the earlier one.
    static void add(const QString &pattern, Factory factory);
    // A later registrar of the same name replaces the earlier one; registrars run after the single pages.
    static void addRegistrar(const QString &name, RouterRegistrar registrar);
    // Registers every page with the router; patterns the route table does not know are skipped.
    static void applyTo(AppRouter &router, ProviderContainer &container);
    [[nodiscard]] static bool contains(const QString &pattern);
};
