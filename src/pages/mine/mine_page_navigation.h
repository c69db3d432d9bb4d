#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class PageNavigation;
class RouteNavigator;
class QWidget;

// How a settings page moves: the navigator it is shown on (for guarded pushes and modals), closing itself with
// a result, going to a location, and giving its place to another page. The router's registration fills it in.
struct MinePageNavigation final {
    std::function<RouteNavigator *()> navigator;
    std::function<void(const QVariant &result)> pop;
    // Closes the page once it agrees to be left: the router asks a page that may refuse (RouteLeaveGuard) first.
    // Empty where no router shows the page.
    std::function<void()> leave;
    std::function<void(const QString &location)> go;
    // The page of location (opened with extra) takes this page's place, while this page is the one shown.
    std::function<void(const QString &location, const QVariant &extra)> replace;

    [[nodiscard]] QPointer<RouteNavigator> navigatorNow() const;
    void close(const QVariant &result = {}) const;

    // The navigation of a page the router made, over the router's one page navigation: it pops only that page, and
    // only while it is the one shown. The page's address is filled in once it exists.
    [[nodiscard]] static MinePageNavigation ofRouterPage(
        QPointer<PageNavigation> owner, std::shared_ptr<QPointer<QWidget>> page);
};
