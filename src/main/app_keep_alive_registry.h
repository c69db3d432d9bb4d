#pragma once

#include "providers/provider_container.h"
#include "providers/provider_subscription.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The app-wide coordinators the root view keeps alive for the whole run (consent retry, cache lifecycles,
// the chat connection, desktop alerts, ...). Each subsystem registers its provider here once, under its fixed
// slot; the root view listens to every registered one, in slot order, and never reads their values.
class AppKeepAliveRegistry final {
public:
    using Keeper = std::function<ProviderSubscription(ProviderContainer &)>;

    AppKeepAliveRegistry() = delete;

    // A later registration of the same slot replaces the earlier one.
    static void add(int slot, QString name, Keeper keeper);

    template<ProviderListenable P> static void addProvider(int slot, const P &provider)
    {
        add(slot, QString::fromStdString(provider.name()), [&provider](ProviderContainer &container) {
            return container.listen(provider, [](const typename P::Value &) {});
        });
    }

    // Listens to every registered provider, in slot order.
    [[nodiscard]] static std::vector<ProviderSubscription> keepAll(ProviderContainer &container);
    // The registered providers' names, in slot order.
    [[nodiscard]] static QStringList names();
};
