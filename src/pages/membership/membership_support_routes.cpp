/*
 * Builds the support form page and registers it as the purchase help screen. The form builder is
 * shared: the help route passes at most an order id, while the supplement route passes a request
 * id.
 */
#include "pages/membership/membership_support_routes.h"

#include "constants/routes/route_state.h"
#include "pages/membership/membership_support_form_page.h"
#include "routes/app_router.h"
#include "viewmodels/membership/membership_support_form_state.h"

#include <QUrlQuery>

QWidget *MembershipSupportRoutes::formPage(
    QPointer<AppRouter> router, ProviderContainer &container, std::optional<QString> orderId, std::optional<QString> requestId)
{
    auto state = std::make_unique<MembershipSupportFormState>(
        container, SupportFormKey(std::move(orderId), std::move(requestId)));
    auto *page = new MembershipSupportFormPage(std::move(state));
    // The router may be gone by now, in which case the page gets no navigation.
    page->setNavigation(router ? router->pageNavigation() : nullptr);
    return page;
}

void MembershipSupportRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/membership/help"), [owner, providers](const RouteState &route) -> QWidget * {
        std::optional<QString> orderId;
        if (route.query.hasQueryItem(QStringLiteral("order_id"))) {
            const QString value = route.query.queryItemValue(QStringLiteral("order_id"), QUrl::FullyDecoded);
            // "?order_id=" counts as no linked order. The value is fully decoded first, so "A%2F1"
            // reaches the form as "A/1".
            if (!value.isEmpty())
                orderId = value;
        }
        return formPage(owner, *providers, std::move(orderId), std::nullopt);
    });
}
