#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct HomeBanner;
class QWidget;
class RouteNavigator;

namespace HomeOperationOpening {

// Opens an outside address; false when it refused the address (the page's banner URL opener).
using Launch = std::function<QCoro::Task<bool>(std::optional<QString> url)>;

// Opens the banner's target: pushes go through the navigator's guarded push; an address goes to launch
// inside the navigator's navigation guard, and a refused address shows the toast "无法打开该链接" over context
// while context is still shown.
QCoro::Task<void> open(QPointer<RouteNavigator> navigator, QPointer<QWidget> context, Launch launch, HomeBanner banner);

inline const QString kCannotOpenLink = QStringLiteral("无法打开该链接");

} // namespace HomeOperationOpening
