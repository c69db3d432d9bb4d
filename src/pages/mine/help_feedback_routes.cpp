#include "pages/mine/help_feedback_routes.h"

#include "constants/routes/route_state.h"
#include "pages/mine/help_feedback_page.h"
#include "routes/app_router.h"

#include <QPointer>

HelpFeedbackArgs HelpFeedbackRoutes::argsFromExtra(const QVariant &extra)
{
    if (extra.metaType() == QMetaType::fromType<HelpFeedbackArgs>())
        return extra.value<HelpFeedbackArgs>();
    return HelpFeedbackArgs {};
}

void HelpFeedbackRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    for (const QString &pattern : { QStringLiteral("/mine/help"), QStringLiteral("/group-chat/feedback") }) {
        router.registerPage(pattern, [owner, providers](const RouteState &state) -> QWidget * {
            auto *page = new HelpFeedbackPage(*providers, argsFromExtra(state.extra));
            page->setNavigatorLookup([owner](QWidget *shown) { return owner ? owner->navigatorOf(shown) : nullptr; });
            // Pops only this page, and only while it is the one shown.
            page->setBackAction([owner, page] {
                if (owner && owner->currentPage() == page)
                    owner->pop();
            });
            return page;
        });
    }
}
