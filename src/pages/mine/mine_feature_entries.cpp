/*
 * Builds two cards that belong to other features and wires their openRequested signals to
 * navigation. Each card gets its own state made from the container, and both signals end in the
 * same helper, which pushes the location.
 */
#include "pages/mine/mine_feature_entries.h"

#include "async/fire_and_forget.h"
#include "components/membership/membership_mine_entries.h"
#include "pages/companion/companion_mine_entry.h"
#include "routes/app_router.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/companion/companion_mine_entry_state.h"
#include "viewmodels/membership/membership_mine_entries_state.h"

#include <QPointer>

namespace MineFeatureEntries {

namespace {

// Opens what an entry asks for on the navigator of the tab it sits in, once at a time.
void openOnTabNavigator(QWidget *entry, const QPointer<AppRouter> &router, const QString &location)
{
    // The navigator is looked up at the time of the request, from where the entry then sits, so
    // the entry may be built before it is placed in a tab. Without a router the request is
    // dropped, and a failed push is ignored.
    if (!router)
        return;
    fireAndForget(GuardedNavigation::pushGuarded(QPointer<RouteNavigator>(router->navigatorOf(entry)), location),
        [](std::exception_ptr) {});
}

} // namespace

QWidget *membership(ProviderContainer &container, QPointer<AppRouter> router)
{
    auto *entry = new MembershipMineEntries(std::make_shared<MembershipMineEntriesState>(container));
    QObject::connect(entry, &MembershipMineEntries::openRequested, entry,
        [entry, router](const QString &location) { openOnTabNavigator(entry, router, location); });
    return entry;
}

QWidget *companion(ProviderContainer &container, QPointer<AppRouter> router)
{
    auto *entry = new CompanionMineEntry(std::make_unique<CompanionMineEntryState>(container));
    QObject::connect(entry, &CompanionMineEntry::openRequested, entry,
        [entry, router](const QString &location) { openOnTabNavigator(entry, router, location); });
    return entry;
}

} // namespace MineFeatureEntries
