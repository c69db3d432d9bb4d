/*
 * Registers "/membership/purchase" and assembles the checkout behind the module gate. The factory
 * reads the providers, fills a state holder, builds the page on it, and then adds the callbacks
 * that need the page: opening routes, showing dialogs and telling whether the page is the visible
 * route. Provider listeners then pass later controllers, catalog stores, legal documents and
 * account labels on to the same state. These callbacks hold router, page and state through guarded
 * or weak pointers, as they may be called after one of them is gone.
 */
#include "pages/membership/membership_checkout_routes.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "constants/routes/route_state.h"
#include "pages/membership/membership_checkout_page.h"
#include "pages/membership/membership_legal_document_page.h"
#include "pages/membership/membership_module_gate.h"
#include "pages/membership/membership_route_navigation.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "services/legal/membership_purchase_legal_documents.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/membership/membership_account_label_provider.h"
#include "viewmodels/membership/membership_checkout_dialogs.h"
#include "viewmodels/membership/membership_checkout_preflight.h"
#include "viewmodels/membership/membership_checkout_state.h"
#include "viewmodels/membership/membership_display_catalog_store.h"
#include "viewmodels/membership/membership_module_gate_state.h"
#include "viewmodels/membership/membership_purchase_controller_providers.h"

#include <QPointer>

namespace {

// Result codes given to the dialog's actions and compared with what choose returns. They must
// differ: with equal values a secondary choice would be reported as primary, which is tested
// first.
constexpr int kCheckoutDialogPrimary = 21;
constexpr int kCheckoutDialogSecondary = 22;

QWidget *membershipCheckoutPage(QPointer<AppRouter> router, ProviderContainer *providers, std::optional<QString> cycle)
{
    // The identity is passed as a function, so each call reads the session as it is then and not
    // as it was when the page was opened.
    auto state = std::make_shared<MembershipCheckoutState>(
        std::move(cycle), [providers] { return providers->read(sessionIdentityProvider); });
    // The controller must be set before the page is constructed, because the page's constructor
    // ties its read lifecycle to it and makes the first drawing from there.
    state->setController(providers->read(membershipPurchaseControllerProvider.notifier()));
    state->setStore(providers->read(membershipDisplayCatalogStoreProvider.notifier()));
    state->setAccountLabel(providers->read(membershipAccountLabelProvider));
    state->setLegalDocuments(providers->read(membershipPurchaseLegalDocumentsProvider));
    auto *page = new MembershipCheckoutPage(state);
    QPointer<QWidget> guard(page);
    PageNavigation *navigation = router ? router->pageNavigation() : nullptr;
    const auto openLegal = membershipLegalDocumentOpener(navigation, *providers, page);
    page->setNavigation(navigation, [openLegal](bool terms) {
        openLegal(terms ? MembershipPurchaseLegalType::terms : MembershipPurchaseLegalType::privacy);
    });
    state->setPreflight(providers->read(membershipCheckoutPreflightProvider));
    state->setOpener([router, guard](const QString &location) {
        if (router && guard)
            fireAndForget(GuardedNavigation::pushGuarded(router->navigatorOf(guard), location));
    });
    // Shows the dialog over the page and translates the choice into "primary" or "secondary". A
    // page that is already gone, or a dialog that ends without either action, gives nullopt, so
    // the caller can tell that no choice was made.
    state->setDialogPresenter([guard](MembershipCheckoutDialog dialog) -> QCoro::Task<std::optional<QString>> {
        if (!guard)
            co_return std::nullopt;
        // Guarded because the dialog is a child of the page: if the page is destroyed during the
        // wait, the dialog goes with it and must not be touched afterwards.
        QPointer<NuvoAlertDialog> alert = new NuvoAlertDialog(guard);
        alert->setTitle(dialog.title);
        alert->setMessage(dialog.text);
        if (dialog.secondaryLabel)
            alert->addAction(*dialog.secondaryLabel, kCheckoutDialogSecondary);
        alert->addAction(dialog.primaryLabel, kCheckoutDialogPrimary);
        const std::optional<int> chosen = co_await alert->choose();
        if (alert)
            alert->deleteLater();
        if (chosen == kCheckoutDialogPrimary)
            co_return QStringLiteral("primary");
        if (chosen == kCheckoutDialogSecondary)
            co_return QStringLiteral("secondary");
        co_return std::nullopt;
    });
    // The state stores this closure, so it captures itself weakly; a shared pointer would form a
    // cycle and keep the state alive forever. The answer is also false while the state's
    // controller differs from the provider's current one, for instance in the middle of an account
    // change.
    state->setOwnsVisibleRoute([router, guard, providers, state = std::weak_ptr(state)] {
        const auto held = state.lock();
        if (!router || !guard || !held || held->controller() != providers->read(membershipPurchaseControllerProvider.notifier()))
            return false;
        // The page sits inside the module gate the route shows.
        QWidget *current = router->currentPage();
        return current && (current == guard || current->isAncestorOf(guard));
    });
    // A new controller (another account) or store (another network client) replaces the one the page follows.
    providers->listen(page, membershipPurchaseControllerProvider.notifier(),
        [page](const auto &, const std::shared_ptr<MembershipPurchaseController> &next) {
            // The state gets the controller first, since followController reads it back from
            // there; the other way round it would find the old one and return early.
            page->state().setController(next);
            page->followController();
        });
    // A new store needs no followController call, because the read lifecycle is keyed by the
    // controller alone.
    providers->listen(page, membershipDisplayCatalogStoreProvider.notifier(),
        [page](const auto &, const std::shared_ptr<MembershipDisplayCatalogStore> &next) { page->state().setStore(next); });
    providers->listen(page, membershipPurchaseLegalDocumentsProvider,
        [page](const auto &, const AsyncValue<MembershipPurchaseLegalDocuments> &documents) {
            page->state().setLegalDocuments(documents);
        });
    providers->listen(page, membershipAccountLabelProvider,
        [page](const auto &, const std::optional<QString> &label) { page->state().setAccountLabel(label); });
    return page;
}

} // namespace

void MembershipCheckoutRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/membership/purchase"), [owner, providers](const RouteState &route) -> QWidget * {
        // Read now and copied into the inner factory, which may run after the route reference has
        // ended.
        std::optional<QString> cycle = route.queryValue(QStringLiteral("cycle"));
        return MembershipModuleGate::onRoute(owner->pageNavigation(),
            std::make_unique<MembershipModuleGateState>(*providers, false),
            [owner, providers, cycle] { return membershipCheckoutPage(owner, providers, cycle); });
    });
}
