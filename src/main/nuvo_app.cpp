/*
 * Builds the root widget from the inside out: the router slot, the keyboard region, the permission
 * host, the badge host and then the outer wrappers. After that it subscribes to the router, the
 * session identity and the termination barrier. A new router goes through installRouter(), which
 * swaps the view and ends by refreshing the hosts and starting the router. A change of identity or
 * barrier only calls updateHosts(), so the pages on screen stay in place.
 */
#include "main/nuvo_app.h"

#include "async/fire_and_forget.h"
#include "components/common/keyboard_dismiss_region.h"
#include "components/diagnostics/environment_badge_host.h"
#include "constants/theme/nuvo_theme.h"
#include "main/app_keep_alive_registry.h"
#include "main/nuvo_app_wrappers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/route_table.h"
#include "routes/router_providers.h"
#include "services/diagnostics/app_diagnostics.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "services/permissions/mobile_permission_requester.h"
#include "utils/route_navigator.h"
#include "viewmodels/diagnostics/environment_badge_state.h"
#include "viewmodels/mine/help_feedback_args.h"

#include <QVBoxLayout>

namespace {

// A snapshot read without subscribing, so it goes stale when the session changes and has to be
// taken again. Without a user the id is an empty string.
MobilePermissionHostSession permissionSessionOf(ProviderContainer &container)
{
    const SessionIdentity identity = container.read(sessionIdentityProvider);
    MobilePermissionHostSession session;
    session.generation = identity.generation;
    session.userId = identity.userId.value_or(QString());
    // The barrier is true while a session is ending, so a raised barrier gives active = false.
    session.active = !container.read(sessionTerminationBarrierProvider);
    return session;
}

} // namespace

NuvoApp::NuvoApp(ProviderContainer &container, std::shared_ptr<PreferencesStore> preferences, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("nuvo-app"));
    setWindowTitle(kTitle);
    NuvoTheme::light().apply(this);

    // Created on the first build and kept for the life of the root view; each follows the identity itself.
    const std::shared_ptr<const AppKeepAliveRegistry> keepAlive = container.read(appKeepAliveRegistryProvider);
    m_kept = keepAlive->keepAll(container);
    m_keptNames = keepAlive->names();

    m_routerSlot = new QWidget;
    m_routerSlot->setObjectName(QStringLiteral("nuvo-app-router"));
    m_slotLayout = new QVBoxLayout(m_routerSlot);
    m_slotLayout->setContentsMargins(0, 0, 0, 0);
    m_slotLayout->setSpacing(0);

    m_keyboardRegion = new KeyboardDismissRegion(m_routerSlot);
    // The navigator starts as null here and in the badge host, because no router is installed yet;
    // updateHosts() supplies it later.
    m_permissionHost = new MobilePermissionHost(
        m_keyboardRegion, nullptr, permissionSessionOf(container), *container.read(mobilePermissionRequesterProvider));

    EnvironmentBadgeHost::Environment badge;
    badge.state = container.read(environmentBadgeProvider.notifier());
    badge.preferences = std::move(preferences);
    // Evaluated at each call, so it follows router swaps. The result is empty when the view is
    // gone, no router is installed, the location matches no route, or the matched route has no
    // name.
    badge.currentRouteName = [self = QPointer<NuvoApp>(this)]() -> std::optional<QString> {
        if (!self || !self->m_router)
            return std::nullopt;
        const std::optional<RouteState> route = RouteTable::match(self->m_router->currentLocation());
        return route ? route->name : std::nullopt;
    };
    badge.openFeedback = [self = QPointer<NuvoApp>(this)](const QString &diagnostics) {
        if (self)
            self->openFeedback(diagnostics);
    };
    badge.dialog.collect = [errors = container.read(diagnosticErrorsProvider)](QString page) {
        return collectAppDiagnostics(std::move(page), AppDiagnosticsSources::over(errors));
    };
    m_badgeHost = new EnvironmentBadgeHost(m_permissionHost, nullptr, std::move(badge));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(NuvoAppWrappers::wrap(container, m_badgeHost));

    // Listening comes before the first read below, so no router change can fall between the two.
    // Should both deliver the same router, installRouter() ignores the second.
    container.listen(this, routerRefProvider,
        [this](const std::shared_ptr<AppRouter> &router) { installRouter(router); });
    container.listen(this, sessionIdentityProvider, [this](const SessionIdentity &) { updateHosts(); });
    container.listen(this, sessionTerminationBarrierProvider, [this](const bool &) { updateHosts(); });
    installRouter(container.read(routerRefProvider));
}

NuvoApp::~NuvoApp()
{
    // The router owns its view; it must not go down with this widget tree.
    if (m_routerView) {
        // QWidget's destructor deletes the remaining children after this body has run, so the view
        // has to lose its parent here. The QPointer is already null if the router deleted its view
        // earlier.
        m_slotLayout->removeWidget(m_routerView);
        m_routerView->setParent(nullptr);
    }
}

MobilePermissionHostSession NuvoApp::permissionSession() const
{
    return permissionSessionOf(m_container);
}

void NuvoApp::installRouter(std::shared_ptr<AppRouter> router)
{
    // Installing the same router again would start it a second time.
    if (router == m_router)
        return;
    // The old router's view (if it still exists) leaves the slot; the router deletes it.
    if (m_routerView) {
        m_slotLayout->removeWidget(m_routerView);
        m_routerView->hide();
        m_routerView->setParent(nullptr);
    }
    // This assignment may drop the last reference to the old router and destroy it along with its
    // view, so the view was detached first. A null router leaves the slot empty.
    m_router = std::move(router);
    m_routerView = m_router ? m_router->view() : nullptr;
    if (m_routerView) {
        m_slotLayout->addWidget(m_routerView);
        m_routerView->show();
    }
    // The hosts get the new navigator before start(), so whatever the router opens first finds
    // them already pointing at it.
    updateHosts();
    if (m_router)
        m_router->start();
}

void NuvoApp::updateHosts()
{
    const QObject *navigator = m_router ? static_cast<const QObject *>(m_router->rootNavigator()) : nullptr;
    // Sent in full on every call, whichever of the router, identity or barrier changed, so the
    // host never mixes an old session with a new navigator.
    m_permissionHost->update(navigator, permissionSessionOf(m_container));
    m_badgeHost->setNavigator(navigator);
}

void NuvoApp::openFeedback(const QString &diagnostics)
{
    if (!m_router)
        return;
    HelpFeedbackArgs args;
    args.seedDiagnostics = diagnostics;
    args.initialType = FeedbackType::featureSuggestion;
    // Nobody waits for the pushed page's result, so the task is left to run by itself.
    fireAndForget(m_router->push(QStringLiteral("/mine/help"), QVariant::fromValue(args)));
}
