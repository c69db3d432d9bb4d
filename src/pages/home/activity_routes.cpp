/*
 * Connects the activity paths to functions that build their pages. Each function runs when the
 * router asks for its page, long after registration may have ended, so it captures what it needs
 * by value: a guarded navigation pointer and, for the detail page, a pointer to the container.
 */
#include "pages/home/activity_routes.h"

#include "components/common/nuvo_label.h"
#include "constants/routes/route_state.h"
#include "pages/home/activity_content_page.h"
#include "pages/home/activity_detail_page.h"
#include "pages/home/activity_page_style.h"
#include "routes/app_router.h"
#include "utils/page_navigation.h"
#include "viewmodels/home/activity_detail_view_model.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The legacy "/home/activity": an activity banner without an activity id leads here.
QWidget *legacyActivityPage()
{
    const ActivityPageStyle &style = ActivityPageStyle::standard();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("legacy-activity-page"));
    auto *layout = new QVBoxLayout(page);
    auto *text = new NuvoLabel(QStringLiteral("请从有效活动 Banner 进入活动详情"));
    text->setObjectName(QStringLiteral("legacy-activity-text"));
    text->setFont(style.body.font);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // Equal stretches above and below keep the text in the vertical middle.
    layout->addStretch(1);
    layout->addWidget(text);
    layout->addStretch(1);
    return page;
}

} // namespace

void ActivityRoutes::registerPages(AppRouter &router, ProviderContainer &container)
{
    // The QPointer turns null if the navigation object goes first, which the pages check before
    // they use it.
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/activities/:activity_id"), [navigation, providers](const RouteState &state) -> QWidget * {
        const std::optional<qint64> activityId = state.integerId(QStringLiteral("activity_id"));
        // A missing or unusable id yields no page, and no view model is created.
        if (!activityId)
            return nullptr;
        return new ActivityDetailPage(new ActivityDetailViewModel(*providers, *activityId), navigation);
    });
    router.registerPage(QStringLiteral("/activity-content"), [navigation](const RouteState &) -> QWidget * {
        auto *page = new ActivityContentPage;
        // The page holds this action itself, so the raw page pointer is valid whenever the action
        // runs from it.
        page->setBackAction([navigation, page] {
            if (navigation && navigation->isCurrent(page))
                navigation->pop();
        });
        return page;
    });
    router.registerPage(QStringLiteral("/home/activity"), [](const RouteState &) -> QWidget * { return legacyActivityPage(); });
}
