/*
 * Registers four support screens on the router: the history, one question, the receipt of a
 * submission and the supplement form. Three builders follow the same order: they take a key from
 * the query or path, listen to that key's provider, and hand the page both the subscription and a
 * source function that looks the controller up. The supplement form is built by the shared form
 * builder instead.
 */
#include "pages/membership/membership_support_history_routes.h"

#include "constants/routes/route_state.h"
#include "pages/membership/membership_support_detail_page.h"
#include "pages/membership/membership_support_history_page.h"
#include "pages/membership/membership_support_receipt_page.h"
#include "pages/membership/membership_support_routes.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "viewmodels/membership/membership_support_form_providers.h"
#include "viewmodels/membership/membership_support_read_providers.h"

#include <QPointer>

namespace {

// A query value that is present and not blank.
std::optional<QString> supportRouteQuery(const RouteState &state, const QString &key)
{
    std::optional<QString> value = state.queryValue(key);
    // A blank value counts as absent, so "?order_id=%20" gives the same key as no query at all. A
    // value that passes is returned untrimmed.
    if (value && value->trimmed().isEmpty())
        value.reset();
    return value;
}

} // namespace

void MembershipSupportHistoryRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The builders run later, on navigation, so they hold the router through a guarded pointer
    // that turns null when it goes. The container is a plain pointer and has no such guard.
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/membership/support"), [owner, providers](const RouteState &state) -> QWidget * {
        const MembershipSupportHistoryKey key { supportRouteQuery(state, QStringLiteral("order_id")) };
        // The listener does nothing because the page draws through its holder; the subscription is
        // wanted for keeping the provider watched. It is taken before the page exists, since the
        // page's holder calls the source while being constructed.
        ProviderSubscription keepAlive
            = providers->listen(membershipSupportHistoryProvider(key), [](const MembershipSupportHistoryView &) {});
        // Reads the notifier afresh on each call instead of capturing one, so the holder can ask
        // again after a disposal and get the successor.
        auto source = [providers, key] { return providers->read(membershipSupportHistoryProvider(key).notifier()); };
        return new MembershipSupportHistoryPage(std::move(source), std::move(keepAlive), owner);
    });
    router.registerPage(
        QStringLiteral("/membership/support/:request_id"), [owner, providers](const RouteState &state) -> QWidget * {
            // An absent path parameter becomes an empty id, so the lookup below always has a key.
            const QString requestId = state.pathParameter(QStringLiteral("request_id")).value_or(QString());
            ProviderSubscription keepAlive = providers->listen(
                membershipSupportDetailProvider(requestId), [](const MembershipSupportDetailView &) {});
            auto source = [providers, requestId] {
                return providers->read(membershipSupportDetailProvider(requestId).notifier());
            };
            return new MembershipSupportDetailPage(std::move(source), std::move(keepAlive), owner);
        });
    router.registerPage(QStringLiteral("/membership/support-receipt"), [owner, providers](const RouteState &state) -> QWidget * {
        const std::optional<QString> orderId = supportRouteQuery(state, QStringLiteral("order_id"));
        const std::optional<QString> requestId = supportRouteQuery(state, QStringLiteral("request_id"));
        const SupportFormKey key(orderId, requestId);
        // The form's controller of the same key: the one the form shows when it is open below.
        ProviderSubscription keepAlive = providers->listen(membershipSupportFormProvider(key), [](const auto &...) { });
        auto source = [providers, key] { return providers->read(membershipSupportFormProvider(key).notifier()); };
        return new MembershipSupportReceiptPage(orderId, requestId, std::move(source), std::move(keepAlive), owner);
    });
    router.registerPage(
        QStringLiteral("/membership/support/:request_id/append"), [owner, providers](const RouteState &state) -> QWidget * {
            const QString requestId = state.pathParameter(QStringLiteral("request_id")).value_or(QString());
            return MembershipSupportRoutes::formPage(owner, *providers, std::nullopt, requestId);
        });
}
