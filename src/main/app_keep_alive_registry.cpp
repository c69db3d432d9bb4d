#include "main/app_keep_alive_registry.h"

#include <map>

namespace {

struct KeepAliveEntry {
    QString name;
    AppKeepAliveRegistry::Keeper keeper;
};

std::map<int, KeepAliveEntry> &keepAliveEntries()
{
    static std::map<int, KeepAliveEntry> slots;
    return slots;
}

} // namespace

void AppKeepAliveRegistry::add(int slot, QString name, Keeper keeper)
{
    keepAliveEntries()[slot] = KeepAliveEntry {std::move(name), std::move(keeper)};
}

std::vector<ProviderSubscription> AppKeepAliveRegistry::keepAll(ProviderContainer &container)
{
    std::vector<ProviderSubscription> kept;
    for (const auto &[slot, entry] : keepAliveEntries()) {
        if (entry.keeper)
            kept.push_back(entry.keeper(container));
    }
    return kept;
}

QStringList AppKeepAliveRegistry::names()
{
    QStringList list;
    for (const auto &[slot, entry] : keepAliveEntries())
        list.append(entry.name);
    return list;
}
