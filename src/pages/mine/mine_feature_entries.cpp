#include "pages/mine/mine_feature_entries.h"

#include "async/fire_and_forget.h"
#include "pages/companion/companion_mine_entry.h"
#include "routes/app_router.h"
#include "utils/guarded_navigation.h"

#include <QPointer>

namespace MineFeatureEntries {

// The membership card of the mine tab belongs to the membership feature, which offers none in this build yet.
QWidget *membership(ProviderContainer &, QPointer<AppRouter>)
{
    return nullptr;
}

QWidget *companion(ProviderContainer &container, QPointer<AppRouter> router)
{
    auto *entry = new CompanionMineEntry(container);
    QObject::connect(entry, &CompanionMineEntry::openRequested, entry, [entry, router](const QString &location) {
        if (!router)
            return;
        fireAndForget(GuardedNavigation::pushGuarded(QPointer<RouteNavigator>(router->navigatorOf(entry)), location),
            [](std::exception_ptr) {});
    });
    return entry;
}

} // namespace MineFeatureEntries
