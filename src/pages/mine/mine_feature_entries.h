#pragma once

#include <QPointer>

class AppRouter;
class ProviderContainer;
class QWidget;

// The entries other features place on the mine tab, below the community management entry: the membership card
// and the companion card. Each takes no parameters of the tab's and decides itself whether it shows anything;
// none while its feature offers no entry.
namespace MineFeatureEntries {

[[nodiscard]] QWidget *membership(ProviderContainer &container, QPointer<AppRouter> router);
[[nodiscard]] QWidget *companion(ProviderContainer &container, QPointer<AppRouter> router);

} // namespace MineFeatureEntries
