/*
 * Sends membership navigation through GuardedNavigation, either as a pushed location or as a legal
 * document shown as a modal. Both ways find the navigator from the given page and run detached, so
 * callers learn nothing about the outcome.
 */
#include "pages/membership/membership_route_navigation.h"

#include "async/fire_and_forget.h"
#include "pages/membership/membership_legal_document_page.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"

#include <QPointer>
#include <QWidget>

void membershipGuardedOpen(PageNavigation *navigation, const QWidget *page, const QString &location)
{
    if (navigation && page)
        fireAndForget(GuardedNavigation::pushGuarded(navigation->navigatorOf(page), location));
}

std::function<void(MembershipPurchaseLegalType document)> membershipLegalDocumentOpener(
    PageNavigation *navigation, ProviderContainer &providers, QWidget *page)
{
    // The opener may be called much later, so navigation and page are held weakly; providers is a
    // plain pointer and must outlive the opener.
    return [shows = QPointer<PageNavigation>(navigation), providers = &providers, page = QPointer<QWidget>(page)](
               MembershipPurchaseLegalType document) {
        if (!shows || !page)
            return;
        fireAndForget(GuardedNavigation::runGuardedModal(shows->navigatorOf(page), [providers, page, document] {
            return MembershipLegalDocumentPage::show(*providers, page, document);
        }));
    };
}
