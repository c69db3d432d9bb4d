#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class RouteNavigator;
class QWidget;

// How a settings page moves: the navigator it is shown on (for guarded pushes and modals), closing itself with
// a result, and going to a location. The router's registration fills it in.
struct MinePageNavigation final {
    std::function<RouteNavigator *()> navigator;
    std::function<void(const QVariant &result)> pop;
    std::function<void(const QString &location)> go;

    [[nodiscard]] QPointer<RouteNavigator> navigatorNow() const;
    void close(const QVariant &result = {}) const;
};
