/*
 * Ties the two legal documents to their routes and opens them by path. The read scope travels as
 * the route argument: showLegalDocument wraps it in a QVariant and the registered builder unwraps
 * it with scopeFromExtra, so both must use the same type.
 */
#include "pages/legal/legal_routes.h"

#include "constants/routes/route_state.h"
#include "pages/legal/legal_history_page.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "utils/route_navigator.h"

#include <QPointer>

QString LegalRoutes::pathFor(LegalDocumentType type)
{
    return QString::fromUtf8(type == LegalDocumentType::userPolicy ? kUserPolicyPath : kPrivacyAgreementPath);
}

LegalDocumentReadScope LegalRoutes::scopeFromExtra(const QVariant &extra)
{
    // The type must match exactly: an integer or an empty QVariant is not converted and gives
    // latest.
    if (extra.metaType() == QMetaType::fromType<LegalDocumentReadScope>())
        return extra.value<LegalDocumentReadScope>();
    return LegalDocumentReadScope::latest;
}

void LegalRoutes::registerPages(AppRouter &router, ProviderContainer &container, LegalDocumentPage::Loader loader)
{
    // Guarded because a page's back signal may come after the navigation is gone.
    QPointer<PageNavigation> owner(router.pageNavigation());
    ProviderContainer *providers = &container;
    for (const auto type : { LegalDocumentType::userPolicy, LegalDocumentType::privacyAgreement }) {
        router.registerPage(pathFor(type), [owner, providers, loader, type](const RouteState &state) -> QWidget * {
            // The history entry starts with an empty cursor, that is, with the newest records.
            auto *page = new LegalDocumentPage(type, scopeFromExtra(state.extra), loader,
                [providers] { return new LegalHistoryPage(*providers, QString()); });
            // Pops only this page, and only while it is the one shown.
            QObject::connect(page, &LegalDocumentPage::backRequested, page, [owner, page] {
                if (owner)
                    owner->popIfCurrent(page);
            });
            return page;
        });
    }
}

QCoro::Task<void> LegalRoutes::showLegalDocument(
    QPointer<RouteNavigator> navigator, LegalDocumentType type, LegalDocumentReadScope scope)
{
    if (!navigator)
        co_return;
    // The navigator is used only before the wait, so it may disappear while the page is open.
    auto pushed = navigator->push(pathFor(type), QVariant::fromValue(scope));
    co_await std::move(pushed);
}
