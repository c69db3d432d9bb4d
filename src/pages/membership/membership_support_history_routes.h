#pragma once

class AppRouter;
class ProviderContainer;

// The support screens after the form: the history "/membership/support" ("order_id" optional), one question
// "/membership/support/:request_id", its supplement form "/membership/support/:request_id/append" and the receipt
// of a form's last submission "/membership/support-receipt" ("order_id" and "request_id" optional).
namespace MembershipSupportHistoryRoutes {

// The container must outlive the router.
void registerPages(AppRouter &router, ProviderContainer &container);

} // namespace MembershipSupportHistoryRoutes
