/*
 * Puts one page builder under two route patterns. Each build turns the route's extra into
 * arguments, makes a holder, hands it to a new page, and then wires the page's legal check,
 * navigator lookup and back action. The navigation is reached through a QPointer, so the lookup
 * gives null and the back action does nothing once it is gone.
 */
#include "pages/mine/help_feedback_routes.h"

#include "constants/routes/route_state.h"
#include "pages/legal/remote_legal_host.h"
#include "pages/mine/help_feedback_page.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "services/legal/legal_runtime_provider.h"
#include "viewmodels/mine/help_feedback_view_model.h"

#include <QPointer>

HelpFeedbackArgs HelpFeedbackRoutes::argsFromExtra(const QVariant &extra)
{
    // The type must match exactly: an empty extra, or one that is merely convertible, gives the
    // defaults.
    if (extra.metaType() == QMetaType::fromType<HelpFeedbackArgs>())
        return extra.value<HelpFeedbackArgs>();
    return HelpFeedbackArgs {};
}

HelpFeedbackPage *HelpFeedbackRoutes::buildPage(ProviderContainer &container, HelpFeedbackArgs args)
{
    auto holder = std::make_unique<HelpFeedbackViewModel>(container, std::move(args));
    // Taken before the move empties holder; the check is set last because it needs the finished
    // page.
    HelpFeedbackViewModel *asking = holder.get();
    auto *page = new HelpFeedbackPage(std::move(holder));
    // Turns null when the page is deleted, whereas the lambda's shared_ptr keeps the legal runtime
    // alive.
    const QPointer<HelpFeedbackPage> shown(page);
    const std::shared_ptr<LegalRuntime> legal = container.read(legalRuntimeProvider);
    asking->setScopeCheck([shown, legal](QString scope) { return ensureRemoteLegalScope(shown, legal, std::move(scope)); });
    return page;
}

void HelpFeedbackRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> owner(router.pageNavigation());
    ProviderContainer *providers = &container;
    for (const QString &pattern : { QStringLiteral("/mine/help"), QStringLiteral("/group-chat/feedback") }) {
        router.registerPage(pattern, [owner, providers](const RouteState &state) -> QWidget * {
            HelpFeedbackPage *page = buildPage(*providers, argsFromExtra(state.extra));
            page->setNavigatorLookup([owner](QWidget *shown) { return owner ? owner->navigatorOf(shown) : nullptr; });
            // Leaves only this page, and only while it is the one shown.
            page->setBackAction([owner, page] {
                if (owner)
                    owner->leave(page);
            });
            return page;
        });
    }
}
