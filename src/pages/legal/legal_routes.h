#pragma once

#include "models/legal/legal_document_read_scope.h"
#include "models/legal/legal_document_type.h"
#include "pages/legal/legal_document_page.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

class AppRouter;
class ProviderContainer;
class RouteNavigator;

// The legal pages of the route table and how screens open them.
namespace LegalRoutes {

inline constexpr const char *kUserPolicyPath = "/legal/user-policy";
inline constexpr const char *kPrivacyAgreementPath = "/legal/privacy-agreement";

[[nodiscard]] QString pathFor(LegalDocumentType type);

// The read scope a route argument names; `latest` for anything else.
[[nodiscard]] LegalDocumentReadScope scopeFromExtra(const QVariant &extra);

// Builds LegalDocumentPage for both legal routes of this router. The container must outlive the router; its
// history pages read the session and the network client from it.
void registerPages(AppRouter &router, ProviderContainer &container, LegalDocumentPage::Loader loader);

// Opens the document page of that type on the navigator, the scope as the route argument; completes when the
// page is closed.
QCoro::Task<void> showLegalDocument(
    QPointer<RouteNavigator> navigator, LegalDocumentType type, LegalDocumentReadScope scope = LegalDocumentReadScope::latest);

} // namespace LegalRoutes
