#pragma once

#include "services/legal/membership_purchase_legal_documents.h"

#include <functional>

class PageNavigation;
class ProviderContainer;
class QString;
class QWidget;

// Pushes location on the stack that shows page, through that stack's guard so a double tap opens it once. Nothing
// without a navigation or a page.
void membershipGuardedOpen(PageNavigation *navigation, const QWidget *page, const QString &location);

// Shows a membership legal document over page, through its stack's modal guard so a double tap shows it once;
// nothing once the navigation or the page is gone.
[[nodiscard]] std::function<void(MembershipPurchaseLegalType document)> membershipLegalDocumentOpener(
    PageNavigation *navigation, ProviderContainer &providers, QWidget *page);
