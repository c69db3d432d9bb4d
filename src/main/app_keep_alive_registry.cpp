#include "main/app_keep_alive_registry.h"

#include <map>

namespace {

struct Entry {
    QString name;
    AppKeepAliveRegistry::Keeper keeper;
};

std::map<int, Entry> &entries()
{
    static std::map<int, Entry> slots;
    return slots;
}

} // namespace

void AppKeepAliveRegistry::add(int slot, QString name, Keeper keeper)
{
    entries()[slot] = Entry {std::move(name), std::move(keeper)};
}

std::vector<ProviderSubscription> AppKeepAliveRegistry::keepAll(ProviderContainer &container)
{
    std::vector<ProviderSubscription> kept;
    for (const auto &[slot, entry] : entries()) {
        if (entry.keeper)
            kept.push_back(entry.keeper(container));
    }
    return kept;
}

QStringList AppKeepAliveRegistry::names()
{
    QStringList list;
    for (const auto &[slot, entry] : entries())
        list.append(entry.name);
    return list;
}
