/*
 * Keeps two process-wide lists, page factories by pattern and registrars by name, and replays them
 * into a router through applyTo(). A router sees what was added before that call; later additions
 * reach only routers served afterwards.
 */
#include "routes/app_page_registry.h"

#include "routes/app_router.h"

#include <QHash>

namespace {

struct Entry {
    QString pattern;
    AppPageRegistry::Factory factory;
};

std::vector<Entry> &entries()
{
    // Built on first use, so code that registers during static initialization finds a working list
    // whatever the order.
    static std::vector<Entry> list;
    return list;
}

struct Registrar {
    QString name;
    AppPageRegistry::RouterRegistrar registrar;
};

std::vector<Registrar> &registrars()
{
    static std::vector<Registrar> list;
    return list;
}

} // namespace

void AppPageRegistry::add(const QString &pattern, Factory factory)
{
    for (Entry &entry : entries()) {
        if (entry.pattern == pattern) {
            // Replaced in place, so the entry keeps its position in the replay order.
            entry.factory = std::move(factory);
            return;
        }
    }
    entries().push_back(Entry {pattern, std::move(factory)});
}

void AppPageRegistry::addRegistrar(const QString &name, RouterRegistrar registrar)
{
    for (Registrar &entry : registrars()) {
        if (entry.name == name) {
            entry.registrar = std::move(registrar);
            return;
        }
    }
    registrars().push_back(Registrar {name, std::move(registrar)});
}

void AppPageRegistry::applyTo(AppRouter &router, ProviderContainer &container)
{
    for (const Entry &entry : entries()) {
        // The closure owns a copy of the factory, but holds the container by pointer: the
        // container must outlive the router's use of it.
        const Factory factory = entry.factory;
        ProviderContainer *owner = &container;
        router.registerPage(entry.pattern, [factory, owner](const RouteState &state) -> QWidget * {
            return factory ? factory(*owner, state) : nullptr;
        });
    }
    for (const Registrar &entry : registrars()) {
        if (entry.registrar)
            entry.registrar(router, container);
    }
}

bool AppPageRegistry::contains(const QString &pattern)
{
    for (const Entry &entry : entries()) {
        if (entry.pattern == pattern)
            return true;
    }
    return false;
}
