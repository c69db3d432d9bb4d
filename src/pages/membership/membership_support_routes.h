#pragma once

#include <QPointer>
#include <QString>

#include <optional>

class AppRouter;
class ProviderContainer;
class QWidget;

// The membership support form: "/membership/help" (the purchase help page, the form for a new question, with the
// query "order_id" as its linked order).
namespace MembershipSupportRoutes {

// The container must outlive the router.
void registerPages(AppRouter &router, ProviderContainer &container);

// The form page for a new question (no request id, optionally about an order) or a supplement to a question.
[[nodiscard]] QWidget *formPage(QPointer<AppRouter> router, ProviderContainer &container,
    std::optional<QString> orderId, std::optional<QString> requestId);

} // namespace MembershipSupportRoutes
