#pragma once

#include "providers/provider.h"
#include "providers/provider_container.h"
#include "providers/provider_subscription.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// The app-wide coordinators the root view keeps alive for the whole run (consent retry, cache lifecycles,
// the chat connection, desktop alerts, ...). Each feature's provider is registered once, under its fixed
// slot; the root view listens to every registered one, in slot order, and never reads their values.
class AppKeepAliveRegistry final {
public:
    using Keeper = std::function<ProviderSubscription(ProviderContainer &)>;

    // A later registration of the same slot replaces the earlier one.
    void add(int slot, QString name, Keeper keeper);

    template<ProviderListenable P> void addProvider(int slot, const P &provider)
    {
        add(slot, QString::fromStdString(provider.name()), [&provider](ProviderContainer &container) {
            return container.listen(provider, [](const typename P::Value &) {});
        });
    }

    // Listens to every registered provider, in slot order.
    [[nodiscard]] std::vector<ProviderSubscription> keepAll(ProviderContainer &container) const;
    // The registered providers' names, in slot order.
    [[nodiscard]] QStringList names() const;

private:
    struct Entry {
        QString name;
        Keeper keeper;
    };

    std::map<int, Entry> m_entries;
};

// The registry of the coordinators built into this library; tests override it with their own.
extern const Provider<std::shared_ptr<const AppKeepAliveRegistry>> appKeepAliveRegistryProvider;
