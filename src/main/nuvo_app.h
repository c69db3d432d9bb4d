#pragma once

#include "pages/shell/mobile_permission_host.h"
#include "providers/provider_subscription.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class AppRouter;
class EnvironmentBadgeHost;
class KeyboardDismissRegion;
class PreferencesStore;
class ProviderContainer;
class QVBoxLayout;

// The root view, from the end of the application loader to the end of the process. It keeps every registered
// app-wide coordinator alive, hosts the router of the current session identity, and wraps the routed pages in
// the kicked-out notice, the display-name scope, the environment badge, the permission host (enabled while no
// session is ending) and the keyboard-dismiss region. A new identity brings a new router into the same stack;
// the root view and its coordinators stay.
class NuvoApp final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("MaroVane");

    // preferences remembers the badge position; none keeps it for this run only.
    NuvoApp(ProviderContainer &container, std::shared_ptr<PreferencesStore> preferences, QWidget *parent = nullptr);
    ~NuvoApp() override;

    [[nodiscard]] AppRouter *router() const { return m_router.get(); }
    [[nodiscard]] EnvironmentBadgeHost *badgeHost() const { return m_badgeHost; }
    [[nodiscard]] MobilePermissionHost *permissionHost() const { return m_permissionHost; }
    [[nodiscard]] KeyboardDismissRegion *keyboardRegion() const { return m_keyboardRegion; }
    // What the permission host was last given: the identity and whether it is enabled.
    [[nodiscard]] MobilePermissionHostSession permissionSession() const;
    [[nodiscard]] QStringList keptAliveProviders() const { return m_keptNames; }

private:
    void installRouter(std::shared_ptr<AppRouter> router);
    void updateHosts();
    void openFeedback(const QString &diagnostics);

    ProviderContainer &m_container;
    std::vector<ProviderSubscription> m_kept;
    QStringList m_keptNames;
    std::shared_ptr<AppRouter> m_router;
    QPointer<QWidget> m_routerView;
    QWidget *m_routerSlot = nullptr;
    QVBoxLayout *m_slotLayout = nullptr;
    KeyboardDismissRegion *m_keyboardRegion = nullptr;
    MobilePermissionHost *m_permissionHost = nullptr;
    EnvironmentBadgeHost *m_badgeHost = nullptr;
};
