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
    static std::vector<Entry> list;
    return list;
}

} // namespace

void AppPageRegistry::add(const QString &pattern, Factory factory)
{
    for (Entry &entry : entries()) {
        if (entry.pattern == pattern) {
            entry.factory = std::move(factory);
            return;
        }
    }
    entries().push_back(Entry {pattern, std::move(factory)});
}

void AppPageRegistry::applyTo(AppRouter &router, ProviderContainer &container)
{
    for (const Entry &entry : entries()) {
        const Factory factory = entry.factory;
        ProviderContainer *owner = &container;
        router.registerPage(entry.pattern, [factory, owner](const RouteState &state) -> QWidget * {
            return factory ? factory(*owner, state) : nullptr;
        });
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
